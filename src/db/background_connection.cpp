/*
 * Runs database work on its own thread, over a second connection opened from the source's file and
 * key. start queues a piece of work and wakes the thread. The thread takes the works one at a
 * time, in order, and runs each against its own connection. It records the DbError text (empty on
 * success) and emits finished from the worker thread; lastError reads that text under the mutex.
 * Destruction drops queued work, sets stop_ and cancel_, and joins the thread.
 */
#include "db/background_connection.h"

#include "db/db.h"
#include "db/second_connection.h"

BackgroundConnection::BackgroundConnection(const QSqlDatabase &source, QObject *parent) : QObject(parent)
{
    // The file and key are taken here, on the source's thread; SecondConnection keeps them.
    auto second = std::make_shared<SecondConnection>(source);
    thread_ = std::thread([this, second] {
        try {
            second->run(
                [this](const QSqlDatabase &db) {
                    for (;;) {
                        Work work;
                        {
                            std::unique_lock lock(mutex_);
                            // Waits with the lock released until work is queued or the destructor
                            // asks to stop; stop wins over work still queued.
                            wake_.wait(lock, [this] { return stop_ || !queue_.empty(); });
                            if (stop_)
                                return;
                            work = std::move(queue_.front());
                            queue_.pop_front();
                        }
                        QString error;
                        try {
                            work(db);
                        } catch (const DbError &e) {
                            error = e.text();
                        }
                        {
                            std::lock_guard lock(mutex_);
                            error_ = error;
                        }
                        busy_ = false;
                        emit finished();
                    }
                },
                &cancel_);
        } catch (const DbError &e) {
            // The file could not be opened again: every piece of work, now or later, fails with why.
            std::unique_lock lock(mutex_);
            for (;;) {
                for (; !queue_.empty(); queue_.pop_front()) {
                    error_ = e.text();
                    busy_ = false;
                    // The lock is released around the emit so that a directly connected slot that
                    // calls start or lastError can take the mutex.
                    lock.unlock();
                    emit finished();
                    lock.lock();
                }
                wake_.wait(lock, [this] { return stop_ || !queue_.empty(); });
                if (stop_)
                    return;
            }
        }
    });
}

BackgroundConnection::~BackgroundConnection()
{
    {
        std::lock_guard lock(mutex_);
        stop_ = true;
        queue_.clear();
    }
    cancel_ = true;
    wake_.notify_all();
    if (thread_.joinable())
        thread_.join();
}

void BackgroundConnection::start(Work work)
{
    {
        std::lock_guard lock(mutex_);
        cancel_ = false;
        busy_ = true;
        error_.clear();
        queue_.push_back(std::move(work));
    }
    wake_.notify_all();
}

QString BackgroundConnection::lastError() const
{
    std::lock_guard lock(mutex_);
    return error_;
}
