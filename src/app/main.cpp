// Start-up: the data module with the one connection, then the project list window.
//   sitelog            start the program
//   sitelog --init-db  create a new, empty database at the configured path (never overwrites)

#include "app/application.h"
#include "app/demo_command.h"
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
        return initDatabase(DbSettings::fromEnvironment(QCoreApplication::applicationDirPath()));
    }

    SitelogApplication app(argc, argv);
    const DbSettings settings = DbSettings::fromEnvironment(QCoreApplication::applicationDirPath());

    SitelogApplication::useJapaneseInterface();
    MessagePrompter prompter;
    app.setPrompter(&prompter);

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
