// Start-up: the command-line options (app/command_line.cpp; sitelog --help lists them), else the
// data module with the one connection, then the project list window.

#include "app/application.h"
#include "app/command_line.h"
#include "app/first_start.h"
#include "app/startup.h"
#include "db/daily_backup_task.h"
#include "db/data_module.h"
#include "db/db.h"
#include "db/reconnect.h"
#include "common/message_prompter.h"
#include "common/server_wait.h"
#include "common/window_helpers.h"
#include "projects/main_window.h"
#include "search/search_index_window.h"

int main(int argc, char **argv)
{
    // Options run without a display, before any window exists.
    if (const std::optional<int> exitCode = runCommandLine(argc, argv))
        return *exitCode;
    if (!displayAvailable())
        return 1;

    SitelogApplication app(argc, argv);
    SitelogApplication::useJapaneseInterface();
    MessagePrompter prompter;
    app.setPrompter(&prompter);
    // A server that stops answering is waited for beside the windows, with 中止.
    setServerWait([](const QString &address, const std::function<bool()> &reachable) {
        return waitForServerWithProgress(address, reachable);
    });

    DbSettings settings;
    bool settingsRead = true;
    try {
        settings = DbSettings::fromEnvironment(QCoreApplication::applicationDirPath());
    } catch (const DbError &e) {
        // Said once: there is no database to look for then.
        prompter.error(e.text());
        settingsRead = false;
    }
    DataModule dataModule(settings);
    // Without a database the program still opens, with an empty project list; its data buttons
    // then say that there is no database and which setting to check.
    if (settingsRead && createDatabaseOnFirstStart(settings, QCoreApplication::applicationDirPath(), prompter))
        openDatabaseAtStartup(dataModule, prompter);
    // A database from an earlier version gets the report search's index now (quick when it has it).
    if (dataModule.isOpen() && dataModule.notice().isEmpty())
        prepareSearchIndex(dataModule.db(), prompter);

    TF_Main mainWindow(dataModule.db(), prompter);
    maximizeFillingScreen(&mainWindow);
    mainWindow.show();
    // The day's copy is made beside the window; closing the program abandons an unfinished one.
    const std::unique_ptr<DailyBackupTask> backup = startDailyBackup(dataModule, prompter);
    return app.exec();
}
