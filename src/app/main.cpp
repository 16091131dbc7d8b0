// Start-up: the data module with the one connection, then the project list window.
//   sitelog            start the program
//   sitelog --init-db  create a new, empty database at the configured path (never overwrites)
//   sitelog --copy-db FROM TO  copy every row of one database into a new or empty other one
//   sitelog --demo-db [--years N] [--sites M]  a new database with sample data (app/demo_command)

#include "app/application.h"
#include "app/demo_command.h"
#include "db/data_module.h"
#include "db/database_copy.h"
#include "db/db.h"
#include "common/message_prompter.h"
#include "common/window_helpers.h"
#include "projects/main_window.h"

#include <QDir>
#include <cstdio>

namespace {
int initDatabase(const QString &exeDir)
{
    DbSettings settings;
    try {
        settings = DbSettings::fromEnvironment(exeDir);
        DataModule::createDatabase(settings);
    } catch (const DbError &e) {
        std::fprintf(stderr, "%s\n", qPrintable(e.text()));
        return 1;
    }
    std::printf("データベースを作成しました: %s\n", qPrintable(settings.engine == DbEngine::SqlCipher
                                                           ? QDir::toNativeSeparators(settings.path)
                                                           : settings.displayName()));
    return 0;
}

// A file's password is SITELOG_DB_PASSWORD (or the default); a server's comes from libpq's own
// PGPASSWORD or ~/.pgpass, so the two ends of a copy can have different passwords.
DbSettings copyEnd(const QString &location)
{
    const DbSettings file = DbSettings::fromEnvironment(QCoreApplication::applicationDirPath());
    const bool server = location.startsWith(QLatin1String("postgres"), Qt::CaseInsensitive);
    return DbSettings::fromLocation(location, server ? QString() : (file.engine == DbEngine::SqlCipher ? file.password : QString()));
}

int copyDb(const QString &fromLocation, const QString &toLocation)
{
    try {
        const DbSettings from = copyEnd(fromLocation);
        const DbSettings to = copyEnd(toLocation);
        copyDatabase(from, to, [](const QString &table, qint64 rows) {
            std::fprintf(stderr, "%s: %lld\n", qPrintable(table), static_cast<long long>(rows));
        });
        std::printf("コピーしました: %s → %s\n", qPrintable(from.displayName()), qPrintable(to.displayName()));
        return 0;
    } catch (const DbError &e) {
        std::fprintf(stderr, "%s\n", qPrintable(e.text()));
        return 1;
    }
}

bool wantsInitDb(int argc, char **argv)
{
    for (int i = 1; i < argc; ++i)
        if (qstrcmp(argv[i], "--init-db") == 0)
            return true;
    return false;
}
}  // namespace

int main(int argc, char **argv)
{
    if (const int demo = runDemoDbCommand(argc, argv); demo >= 0)
        return demo;
    // Creating the database needs no display: it runs before any window exists.
    if (wantsInitDb(argc, argv)) {
        QCoreApplication core(argc, argv);
        return initDatabase(QCoreApplication::applicationDirPath());
    }

    if (argc >= 2 && qstrcmp(argv[1], "--copy-db") == 0) {
        QCoreApplication core(argc, argv);
        if (argc != 4) {
            std::fprintf(stderr, "使い方: sitelog --copy-db コピー元 コピー先（ファイルのパスか postgresql://...）\n");
            return 2;
        }
        return copyDb(QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]));
    }

    SitelogApplication app(argc, argv);
    SitelogApplication::useJapaneseInterface();
    MessagePrompter prompter;
    app.setPrompter(&prompter);

    DbSettings settings;
    try {
        settings = DbSettings::fromEnvironment(QCoreApplication::applicationDirPath());
    } catch (const DbError &e) {
        prompter.error(e.text());
    }
    DataModule dataModule(settings);
    try {
        dataModule.open();
    } catch (const DbError &e) {
        // The program still opens, with an empty project list; every database action then fails
        // with its own message.
        prompter.error(e.text());
    }

    TF_Main mainWindow(dataModule.db(), prompter);
    maximizeFillingScreen(&mainWindow);
    mainWindow.show();
    return app.exec();
}
