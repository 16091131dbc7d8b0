#include "app/startup.h"

#include "common/clock.h"
#include "common/prompter.h"
#include "db/backup.h"
#include "db/data_module.h"
#include "db/db.h"

bool openDatabaseAtStartup(DataModule &dataModule, Prompter &prompter)
{
    try {
        dataModule.open();
    } catch (const DbError &e) {
        prompter.error(e.text());
        return false;
    }
    if (!dataModule.notice().isEmpty()) {
        // A write-protected place takes no copies either; the notice has said why.
        prompter.information(dataModule.notice());
        return true;
    }
    const DbSettings &settings = dataModule.settings();
    // A database server keeps its own backups.
    if (settings.engine != DbEngine::SqlCipher)
        return true;
    try {
        dailyBackup(dataModule.db(), settings.path, settings.password, Clock::now());
    } catch (const DbError &e) {
        // The program works on; the copy is tried again at the next start.
        prompter.information(QStringLiteral("本日の自動バックアップを作成できませんでした。"
                                            "次回の起動時にもう一度作成します。\n")
                             + e.text());
    }
    return true;
}
