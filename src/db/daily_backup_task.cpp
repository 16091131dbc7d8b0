/*
 * Runs the day's automatic copy on its own thread through a SecondConnection, giving cancel_ to
 * both the connection and dailyBackup; the thread clears running_ and emits finished unless
 * cancelled, and the destructor sets cancel_ and then joins.
 */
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
    // The captured shared_ptr keeps the second connection alive for as long as the thread runs.
    thread_ = std::thread([this, second, databasePath, password, now] {
        QString made, failure;
        try {
            second->run(
                [&](const QSqlDatabase &own) {
                    made = dailyBackup(own, databasePath, password, now, 14, &cancel_);
                },
                &cancel_);
        } catch (const DbError &e) {
            failure = e.text();
        }
        running_ = false;
        // Once the destructor has set cancel_, no signal is sent from an object being destroyed.
        if (!cancel_)
            emit finished(made, failure);
    });
}

DailyBackupTask::~DailyBackupTask()
{
    cancel_ = true;
    if (thread_.joinable())
        thread_.join();
}
