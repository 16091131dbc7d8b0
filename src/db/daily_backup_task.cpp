#include "db/daily_backup_task.h"

#include "db/backup.h"
#include "db/db.h"
#include "db/second_connection.h"

#include <memory>

DailyBackupTask::DailyBackupTask(const QSqlDatabase &db, const QString &databasePath, const QString &password,
                                 const QDateTime &now, QObject *parent)
    : QObject(parent)
{
    // The file and key are taken here, on the thread that owns `db`.
    auto second = std::make_shared<SecondConnection>(db);
    m_thread = std::thread([this, second, databasePath, password, now] {
        QString made, failure;
        try {
            second->run(
                [&](const QSqlDatabase &own) {
                    made = dailyBackup(own, databasePath, password, now, 14, &m_cancel);
                },
                &m_cancel);
        } catch (const DbError &e) {
            failure = e.text();
        }
        m_running = false;
        if (!m_cancel)
            emit finished(made, failure);
    });
}

DailyBackupTask::~DailyBackupTask()
{
    m_cancel = true;
    if (m_thread.joinable())
        m_thread.join();
}
