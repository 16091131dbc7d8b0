#pragma once
// The day's automatic copy of the database file, made beside the windows: on a thread of its own
// with a connection of its own, so that the first window of the day opens at once. Destroying the
// task while the copy runs abandons it: the half-written copy is removed and the next start tries
// again; the backup folder only ever holds complete, verified copies.

#include <QDateTime>
#include <QObject>
#include <QSqlDatabase>
#include <QString>

#include <atomic>
#include <thread>

class DailyBackupTask : public QObject {
    Q_OBJECT
public:
    // Takes what it needs from `db` (the open file connection, on its thread) and starts at once.
    DailyBackupTask(const QSqlDatabase &db, const QString &databasePath, const QString &password,
                    const QDateTime &now, QObject *parent = nullptr);
    // Abandons a copy that is still running and waits for its thread to end.
    ~DailyBackupTask() override;
    DailyBackupTask(const DailyBackupTask &) = delete;
    DailyBackupTask &operator=(const DailyBackupTask &) = delete;

    bool isRunning() const { return running_; }

signals:
    // The copy is done: `made` is the new copy (empty when today's existed already), `failure`
    // says why no copy could be made (empty when all went well). Delivered on the receiver's thread.
    void finished(const QString &made, const QString &failure);

private:
    std::atomic<bool> cancel_{false};
    std::atomic<bool> running_{true};
    std::thread thread_;
};
