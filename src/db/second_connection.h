#pragma once
// A connection of its own to the database another connection has open (the encrypted file with the
// same key, or the same PostgreSQL server database as the same user), for long reads on a worker
// thread while the windows go on painting. A connection belongs to the thread that opened it:
// construct this object on the thread that owns `source` (it takes what it needs from there);
// run() opens, uses and closes the connection on the calling thread.

#include <QByteArray>
#include <QSqlDatabase>
#include <QString>

#include <atomic>
#include <functional>
#include <optional>

class SecondConnection {
public:
    explicit SecondConnection(const QSqlDatabase &source);
    ~SecondConnection();
    SecondConnection(const SecondConnection &) = delete;
    SecondConnection &operator=(const SecondConnection &) = delete;

    // Opens the connection, hands it to `work` and closes it again, all on the calling thread.
    // With `cancel`, a running statement on the file stops with an error (a DbError for `work`)
    // once *cancel is true; on a server the work itself must look at the flag between rows.
    // Throws DbError when `source` was not open or the database cannot be opened again, and lets
    // through whatever `work` throws.
    void run(const std::function<void(const QSqlDatabase &)> &work,
             const std::atomic<bool> *cancel = nullptr) const;

    // A server connection's password, given by whoever opened `connectionName` (the data module),
    // so that a second connection can log in the same way; forgotten when that connection closes.
    // It stays in memory only.
    static void rememberServerPassword(const QString &connectionName, const QString &password);
    static void forgetServerPassword(const QString &connectionName);
    // The remembered password of `connectionName`, for opening it again after the server
    // connection broke; nothing when none was remembered.
    static std::optional<QString> serverPassword(const QString &connectionName);

private:
    QString driver_;
    QString path_;  // the file, or the server's database name
    QByteArray key_;
    QString host_, user_, options_;
    int port_ = -1;
    QString password_;
};
