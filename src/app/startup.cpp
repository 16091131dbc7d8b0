#include "app/startup.h"

#include "common/clock.h"
#include "common/prompter.h"
#include "db/daily_backup_task.h"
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
    if (!dataModule.notice().isEmpty())
        prompter.information(dataModule.notice());
    return true;
}

std::unique_ptr<DailyBackupTask> startDailyBackup(DataModule &dataModule, Prompter &prompter)
{
    // A write-protected place takes no copies either (the notice at the start said why), and a
    // database server keeps its own backups.
    const DbSettings &settings = dataModule.settings();
    if (!dataModule.isOpen() || !dataModule.notice().isEmpty() || settings.engine != DbEngine::SqlCipher)
        return nullptr;
    auto task = std::make_unique<DailyBackupTask>(dataModule.db(), settings.path, settings.password, Clock::now());
    QObject::connect(task.get(), &DailyBackupTask::finished, task.get(),
                     [&prompter](const QString &, const QString &failure) {
                         if (failure.isEmpty())
                             return;
                         // The program works on; the copy is tried again at the next start.
                         prompter.information(QStringLiteral("本日の自動バックアップを作成できませんでした。"
                                                             "次回の起動時にもう一度作成します。\n")
                                              + failure);
                     });
    return task;
}
