// Start-up: the data module with the one connection, then the project list window.
//   sitelog            start the program
//   sitelog --init-db  create a new, empty database at the configured path (never overwrites)
//   sitelog --backup [FILE]     a verified copy of the database (default: backup/ beside it)
//   sitelog --change-password   re-encrypt the database with a new password, after a backup

#include "app/application.h"
#include "app/backup_command.h"
#include "app/password_change.h"
#include "app/startup.h"
#include "db/data_module.h"
#include "db/db.h"
#include "common/message_prompter.h"
#include "common/window_helpers.h"
#include "projects/main_window.h"

#include <QDir>
#include <cstdio>

namespace {
int initDatabase(const DbSettings &settings)
{
    try {
        DataModule::createDatabase(settings);
    } catch (const DbError &e) {
        std::fprintf(stderr, "%s\n", qPrintable(e.text()));
        return 1;
    }
    std::printf("データベースを作成しました: %s\n", qPrintable(QDir::toNativeSeparators(settings.path)));
    return 0;
}

bool hasOption(int argc, char **argv, const char *option)
{
    for (int i = 1; i < argc; ++i)
        if (qstrcmp(argv[i], option) == 0)
            return true;
    return false;
}
}  // namespace

int main(int argc, char **argv)
{
    // Creating the database needs no display: it runs before any window exists.
    if (hasOption(argc, argv, "--init-db")) {
        QCoreApplication core(argc, argv);
        return initDatabase(DbSettings::fromEnvironment(QCoreApplication::applicationDirPath()));
    }

    if (const auto backup = backupRequest(argc, argv)) {
        QCoreApplication core(argc, argv);
        return runBackupCommand(DbSettings::fromEnvironment(QCoreApplication::applicationDirPath()), *backup);
    }
    if (hasOption(argc, argv, "--change-password")) {
        QCoreApplication core(argc, argv);
        return runPasswordChange(DbSettings::fromEnvironment(QCoreApplication::applicationDirPath()));
    }

    SitelogApplication app(argc, argv);
    const DbSettings settings = DbSettings::fromEnvironment(QCoreApplication::applicationDirPath());

    SitelogApplication::useJapaneseInterface();
    MessagePrompter prompter;
    app.setPrompter(&prompter);

    DataModule dataModule(settings);
    // Without a database the program still opens, with an empty project list.
    openDatabaseAtStartup(dataModule, prompter);

    TF_Main mainWindow(dataModule.db(), prompter);
    maximizeFillingScreen(&mainWindow);
    mainWindow.show();
    return app.exec();
}
