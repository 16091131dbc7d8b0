#include "app/startup.h"

#include "common/clock.h"
#include "common/prompter.h"
#include "db/daily_backup_task.h"
#include "db/data_module.h"
#include "db/db.h"
#include "db/schema.h"
#include "db/second_connection.h"

#include <QCloseEvent>
#include <QEventLoop>
#include <QProgressDialog>

#include <thread>

namespace {

// The progress window of an upgrade: it has no 中止 (the upgrade is one unit of work, and an
// interrupted one starts over at the next start) and cannot be closed while the work runs.
class UpgradeWindow : public QProgressDialog {
public:
    UpgradeWindow()
    {
        setWindowTitle(Prompter::applicationTitle());
        setObjectName(QStringLiteral("UpgradeWindow"));
        setCancelButton(nullptr);
        setAutoClose(false);
        setAutoReset(false);
        setMinimumDuration(0);
        setWindowModality(Qt::ApplicationModal);
        setWindowFlag(Qt::WindowCloseButtonHint, false);
        setMinimumWidth(480);
        showStep(QStringLiteral("更新する内容を確かめています"), 0, 1);
    }
    void showStep(const QString &step, int number, int count)
    {
        setLabelText(QStringLiteral("データベースを更新しています…\n%1（%2/%3）\n"
                                    "このバージョンで初めて開くときだけの作業です。終わるまでお待ちください。")
                         .arg(step)
                         .arg(qMax(number, 1))
                         .arg(count));
        setMaximum(count);
        setValue(qMax(number - 1, 0));
    }

protected:
    void reject() override {}
    void closeEvent(QCloseEvent *event) override { event->ignore(); }
};

// Brings a database of an earlier version up to date with a progress window: the work runs on a
// connection and thread of its own, so the window keeps painting through steps of many seconds.
void upgradeWithWindow(const QSqlDatabase &db)
{
    if (!schemaUpgradeNeeded(db)) {
        upgradeSchema(db);  // the quick rest (a table of a later version)
        return;
    }
    UpgradeWindow window;
    window.show();
    QEventLoop loop;
    QString failure;
    bool failed = false;
    SecondConnection second(db);
    std::thread worker([&] {
        try {
            second.run([&](const QSqlDatabase &own) {
                upgradeSchema(own, [&](const QString &step, int number, int count) {
                    QMetaObject::invokeMethod(
                        &window, [&window, step, number, count] { window.showStep(step, number, count); },
                        Qt::QueuedConnection);
                });
            });
        } catch (const DbError &e) {
            failed = true;
            failure = e.text();
        }
        QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection);
    });
    loop.exec();
    worker.join();
    if (failed)
        throw DbError(failure);
}

}  // namespace

bool openDatabaseAtStartup(DataModule &dataModule, Prompter &prompter)
{
    dataModule.setSchemaUpgrade(upgradeWithWindow);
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
