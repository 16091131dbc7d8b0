#pragma once
// A worker thread with a connection of its own to the database file another connection has open,
// kept open for one piece of work after another. Opening an encrypted file costs a noticeable
// moment of key derivation; this object starts it at once, on its thread, so that it is done by
// the time the user asks for the work (a window that offers a long search creates one when it
// opens). The windows' own connection stays with their thread.

#include <QObject>
#include <QSqlDatabase>

#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

class BackgroundConnection : public QObject {
    Q_OBJECT
public:
    // Takes the file and key from `source` (on `source`'s thread) and starts opening.
    explicit BackgroundConnection(const QSqlDatabase &source, QObject *parent = nullptr);
    // Stops the running work (cancelled), closes the connection and ends the thread.
    ~BackgroundConnection() override;

    using Work = std::function<void(const QSqlDatabase &db)>;
    // Runs `work` on the worker thread once the connection is open; returns at once. When it has
    // run, finished() is emitted (delivered on the receiver's thread). A DbError thrown by the
    // work, or the failure to open, is kept as lastError(). One piece at a time.
    void start(Work work);
    bool busy() const { return busy_; }
    // Asks the running work to stop: its statement ends with an error, and cancelled() is true
    // until the next start().
    void cancel() { cancel_ = true; }
    bool cancelled() const { return cancel_; }
    // The engine's text of the last work's failure; empty when it ended well. Read after finished().
    QString lastError() const;

signals:
    void finished();

private:
    void threadMain();

    mutable std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<Work> queue_;
    bool stop_ = false;
    std::atomic<bool> cancel_{false};
    std::atomic<bool> busy_{false};
    QString error_;
    QString path_;
    QByteArray key_;
    std::thread thread_;
};
