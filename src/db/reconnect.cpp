#include "db/reconnect.h"

#include "db/data_module.h"
#include "db/db.h"
#include "db/dialect.h"
#include "db/second_connection.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QThread>
#include <QUuid>

#include <memory>

namespace {
ReconnectPolicy &policyInUse()
{
    static ReconnectPolicy policy;
    return policy;
}

ServerWait &serverWait()
{
    static ServerWait wait;
    return wait;
}

// Opens the connection again on the calling thread, with the password remembered for it.
bool reopen(QSqlDatabase &db, const QString &password, QString &detail)
{
    // The new session knows none of the statements the old one had prepared.
    forgetKeptStatements(db);
    db.close();
    db.setPassword(password);
    const bool ok = db.open();
    db.setPassword(QString());
    if (!ok)
        detail = db.lastError().databaseText().trimmed();
    return ok;
}

QString addressOf(const QSqlDatabase &db)
{
    DbSettings address;
    address.engine = DbEngine::Postgres;
    address.host = db.hostName();
    address.port = db.port();
    address.user = db.userName();
    address.databaseName = db.databaseName();
    return address.displayName();
}
}  // namespace

ReconnectPolicy reconnectPolicy()
{
    return policyInUse();
}

void setReconnectPolicy(ReconnectPolicy policy)
{
    policyInUse() = policy;
}

void setServerWait(ServerWait wait)
{
    serverWait() = std::move(wait);
}

bool reopenServerConnection(const QSqlDatabase &handle, QString *failure, ReconnectPolicy policy)
{
    if (engineOf(handle) != DbEngine::Postgres)
        return false;
    // The connection by its name: every window's copy of the handle shares it.
    QSqlDatabase db = QSqlDatabase::database(handle.connectionName(), false);
    if (db.isOpen()) {
        QSqlQuery probe(db);
        if (probe.exec(QStringLiteral("SELECT 1")))
            return true;
    }
    const std::optional<QString> password = SecondConnection::serverPassword(db.connectionName());
    QString detail;
    if (password && serverWait()) {
        // The window's thread neither sleeps nor waits for a connect timeout: the server is asked
        // on a worker thread while the window paints, and opened here once it has answered.
        // What the worker opens: the same server, database and login (the connection itself may
        // count as closed by now, so it is read from its settings, not from its session).
        struct Login {
            QString database, host, user, options, password;
            int port;
        };
        const auto login = std::make_shared<const Login>(
            Login{db.databaseName(), db.hostName(), db.userName(), db.connectOptions(), *password, db.port()});
        const bool answered = serverWait()(addressOf(db), [login] {
            const QString name = QStringLiteral("server_probe_") + QUuid::createUuid().toString(QUuid::WithoutBraces);
            bool ok = false;
            {
                QSqlDatabase probe = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), name);
                probe.setDatabaseName(login->database);
                probe.setHostName(login->host);
                probe.setPort(login->port);
                probe.setUserName(login->user);
                probe.setConnectOptions(login->options);
                probe.setPassword(login->password);
                ok = probe.open();
                probe.close();
            }
            QSqlDatabase::removeDatabase(name);
            return ok;
        });
        if (!answered) {
            if (failure)
                *failure =
                    QStringLiteral(
                        "データベースサーバーとの接続が切れ、つなぎ直せませんでした（中止したか、サーバーが応答し"
                        "ません）。\n"
                        "入力した内容は登録されずに画面に残っています。サーバーが動いているか、ネットワークに"
                        "つながっているか確かめてから、もう一度登録してください。\n接続先: %1")
                        .arg(addressOf(db));
            return false;
        }
        if (reopen(db, *password, detail))
            return true;
    } else if (password) {
        for (int attempt = 0; attempt < qMax(1, policy.tries); ++attempt) {
            if (attempt > 0)
                QThread::msleep(qMax(0, policy.waitMs));
            if (reopen(db, *password, detail))
                return true;
        }
    }
    if (failure)
        *failure =
            QStringLiteral(
                "データベースサーバーとの接続が切れ、つなぎ直すこともできませんでした（%1 回試しました）。\n"
                "入力した内容は登録されずに画面に残っています。サーバーが動いているか、ネットワークに"
                "つながっているか確かめてから、もう一度登録してください。\n接続先: %2")
                .arg(qMax(1, policy.tries))
                .arg(addressOf(db))
            + (detail.isEmpty() ? QString() : QStringLiteral("\n詳細: ") + detail);
    return false;
}

void runReconnecting(const QSqlDatabase &db, const std::function<void()> &action)
{
    try {
        action();
        return;
    } catch (const DbError &e) {
        // Only a connection that broke is worth another try, and only when nothing was stored.
        if (e.kind() != DbFailure::ConnectionLost || e.commitUnknown() || inTransaction(db))
            throw;
        QString failure;
        if (!reopenServerConnection(db, &failure, reconnectPolicy()))
            throw DbError::ofKind(DbFailure::ConnectionLost, failure);
    }
    action();
}
