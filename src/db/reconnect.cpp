#include "db/reconnect.h"

#include "db/data_module.h"
#include "db/db.h"
#include "db/dialect.h"
#include "db/second_connection.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QThread>

namespace {
ReconnectPolicy &policyInUse()
{
    static ReconnectPolicy policy;
    return policy;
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
    if (password) {
        for (int attempt = 0; attempt < qMax(1, policy.tries); ++attempt) {
            if (attempt > 0)
                QThread::msleep(qMax(0, policy.waitMs));
            // The new session knows none of the statements the old one had prepared.
            forgetKeptStatements(db);
            db.close();
            db.setPassword(*password);
            const bool ok = db.open();
            db.setPassword(QString());
            if (ok)
                return true;
            detail = db.lastError().databaseText().trimmed();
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
