#include "db/rekey.h"

#include "db/db.h"
#include "db/sqlcipher_driver.h"

#include <sqlcipher/sqlite3.h>

void rekeyDatabase(const QSqlDatabase &db, const QString &newPassword)
{
    if (newPassword.isEmpty())
        throw DbError(QStringLiteral("空のパスワードは使えません（データベースが暗号化されなくなります）。"));
    const auto *driver = qobject_cast<const SqlCipherDriver *>(db.driver());
    sqlite3 *handle = driver ? driver->connection() : nullptr;
    if (!handle || !db.isOpen())
        throw DbError(QStringLiteral("データベースに接続されていません。"));
    // Through the engine's call, not a PRAGMA: the password never becomes part of an SQL text.
    const QByteArray key = newPassword.toUtf8();
    const int rc = sqlite3_rekey(handle, key.constData(), int(key.size()));
    if (rc != SQLITE_OK)
        throw DbError(failureFromEngineCode(rc), QString::fromUtf8(sqlite3_errmsg(handle)));
}
