#include "db/background_connection.h"

#include "db/db.h"
#include "db/second_connection.h"

BackgroundConnection::BackgroundConnection(const QSqlDatabase &source, QObject *parent) : QObject(parent)
{
    // The file and key are taken here, on the source's thread; SecondConnection keeps them.
    auto second = std::make_shared<SecondConnection>(source);
    m_thread = std::thread([this, second] {
        try {
            second->run(
                [this](const QSqlDatabase &db) {
                    for (;;) {
                        Work work;
                        {
                            std::unique_lock lock(m_mutex);
                            m_wake.wait(lock, [this] { return m_stop || !m_queue.empty(); });
                            if (m_stop)
                                return;
                            work = std::move(m_queue.front());
                            m_queue.pop_front();
                        }
                        QString error;
                        try {
                            work(db);
                        } catch (const DbError &e) {
                            error = e.text();
                        }
                        {
                            std::lock_guard lock(m_mutex);
                            m_error = error;
                        }
                        m_busy = false;
                        emit finished();
                    }
                },
                &m_cancel);
        } catch (const DbError &e) {
            // The file could not be opened again: every piece of work, now or later, fails with why.
            std::unique_lock lock(m_mutex);
            for (;;) {
                for (; !m_queue.empty(); m_queue.pop_front()) {
                    m_error = e.text();
                    m_busy = false;
                    lock.unlock();
                    emit finished();
                    lock.lock();
                }
                m_wake.wait(lock, [this] { return m_stop || !m_queue.empty(); });
                if (m_stop)
                    return;
            }
        }
    });
}

BackgroundConnection::~BackgroundConnection()
{
    {
        std::lock_guard lock(m_mutex);
        m_stop = true;
        m_queue.clear();
    }
    m_cancel = true;
    m_wake.notify_all();
    if (m_thread.joinable())
        m_thread.join();
}

void BackgroundConnection::start(Work work)
{
    {
        std::lock_guard lock(m_mutex);
        m_cancel = false;
        m_busy = true;
        m_error.clear();
        m_queue.push_back(std::move(work));
    }
    m_wake.notify_all();
}

QString BackgroundConnection::lastError() const
{
    std::lock_guard lock(m_mutex);
    return m_error;
}
