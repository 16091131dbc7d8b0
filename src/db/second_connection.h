#pragma once
// A connection of its own to the database file another connection has open, with the same key,
// for long reads on a worker thread while the windows go on painting. A connection belongs to the
// thread that opened it: construct this object on the thread that owns `source` (it takes the
// file and key from there); run() opens, uses and closes the connection on the calling thread.

#include <QByteArray>
#include <QSqlDatabase>
#include <QString>

#include <atomic>
#include <functional>

class SecondConnection {
public:
    explicit SecondConnection(const QSqlDatabase &source);
    ~SecondConnection();
    SecondConnection(const SecondConnection &) = delete;
    SecondConnection &operator=(const SecondConnection &) = delete;

    // Opens the connection, hands it to `work` and closes it again, all on the calling thread.
    // With `cancel`, a running statement stops with an error (a DbError for `work`) once *cancel
    // is true. Throws DbError when `source` was not open or the file cannot be opened again, and
    // lets through whatever `work` throws.
    void run(const std::function<void(const QSqlDatabase &)> &work,
             const std::atomic<bool> *cancel = nullptr) const;

private:
    QString m_path;
    QByteArray m_key;
};
