#include "db/db.h"

#include "db/dialect.h"
#include "db/sqlcipher_driver.h"

#include <QHash>
#include <QSqlError>

DbError::DbError(const QString &text) : std::runtime_error(text.toStdString()), m_text(text) {}

DbError::DbError(DbFailure kind, const QString &engineText)
    : DbError(explainedText(kind, engineText))
{
    m_kind = kind;
}

DbError DbError::ofKind(DbFailure kind, const QString &text)
{
    DbError e(text);
    e.m_kind = kind;
    return e;
}

namespace {
// The error of a failed statement or transaction step, explained by the engine's result code.
DbError engineError(DbEngine engine, const QSqlError &e)
{
    const QString text = e.databaseText().isEmpty() ? e.text() : e.databaseText();
    bool ok = false;
    const int code = e.nativeErrorCode().toInt(&ok);
    // Only the file engine's codes are known here; a server's SQLSTATE codes are other numbers.
    DbFailure kind = ok && engine == DbEngine::SqlCipher ? failureFromEngineCode(code) : DbFailure::Other;
    // The password was accepted when the connection opened: a page that cannot be decrypted now
    // is a damaged page.
    if (kind == DbFailure::WrongKeyOrNotDb)
        kind = DbFailure::Damaged;
    return DbError(kind, text);
}

DbError engineError(const QSqlDatabase &db, const QSqlError &e)
{
    return engineError(engineOf(db), e);
}
}  // namespace

namespace {
void bindValues(QSqlQuery &q, const QVariantList &values, bool server)
{
    for (int i = 0; i < values.size(); ++i) {
        const QVariant &v = values.at(i);
        // A blank text is stored as the empty text, never NULL, on both engines: Qt's server driver
        // would send a null QString as NULL.
        if (server && v.metaType().id() == QMetaType::QString && !v.isNull() && v.toString().isNull())
            q.bindValue(i, QString(QLatin1String("")));
        else
            q.bindValue(i, v);
    }
}

StatementWatcher &statementWatcher()
{
    static StatementWatcher watcher;
    return watcher;
}

QSqlQuery execute(const QSqlDatabase &db, const QString &sql, const QVariantList &values, bool forwardOnly)
{
    if (!db.isOpen())
        throw DbError(QStringLiteral("データベースに接続されていません。"));
    if (statementWatcher())
        statementWatcher()(sql, values);
    QSqlQuery q(db);
    // Streaming is what the file's driver does for a forward-only query; the server's driver
    // reads its results whole, as before.
    q.setForwardOnly(forwardOnly && engineOf(db) == DbEngine::SqlCipher);
    // A server cannot prepare statements that define tables or databases; without values to bind
    // there is nothing to prepare, so such a statement runs directly.
    if (values.isEmpty() && engineOf(db) == DbEngine::Postgres) {
        if (!q.exec(sql))
            throw engineError(db, q.lastError());
        return q;
    }
    if (!q.prepare(sql))
        throw engineError(db, q.lastError());
    bindValues(q, values, engineOf(db) == DbEngine::Postgres);
    if (!q.exec())
        throw engineError(db, q.lastError());
    return q;
}
}  // namespace

PreparedStatement::PreparedStatement(const QSqlDatabase &db, const QString &sql)
    : m_db(db), m_query(db), m_server(engineOf(db) == DbEngine::Postgres)
{
    if (!db.isOpen())
        throw DbError(QStringLiteral("データベースに接続されていません。"));
    if (!m_query.prepare(sql))
        throw engineError(m_db, m_query.lastError());
}

void PreparedStatement::run(const QVariantList &values)
{
    if (statementWatcher())
        statementWatcher()(m_query.lastQuery(), values);
    bindValues(m_query, values, m_server);
    if (!m_query.exec())
        throw engineError(m_db, m_query.lastError());
}

QSqlQuery runQuery(const QSqlDatabase &db, const QString &sql, const QVariantList &values)
{
    return execute(db, sql, values, false);
}

QSqlQuery runForwardQuery(const QSqlDatabase &db, const QString &sql, const QVariantList &values)
{
    return execute(db, sql, values, true);
}

bool nextRow(QSqlQuery &q)
{
    if (q.next())
        return true;
    if (q.lastError().isValid())
        throw engineError(qobject_cast<const SqlCipherDriver *>(q.driver()) ? DbEngine::SqlCipher : DbEngine::Postgres,
                          q.lastError());
    return false;
}

namespace {

// Open guards per connection name. One thread uses the connection, so a plain table will do.
QHash<QString, int> &openGuards()
{
    static QHash<QString, int> depth;
    return depth;
}

}  // namespace

bool inTransaction(const QSqlDatabase &db)
{
    return openGuards().value(db.connectionName()) > 0;
}

Transaction::Transaction(const QSqlDatabase &db) : m_db(db)
{
    if (!m_db.isOpen())
        throw DbError(QStringLiteral("データベースに接続されていません。"));
    int &depth = openGuards()[m_db.connectionName()];
    if (depth > 0) {
        // Savepoint names come from code only: one per nesting level.
        m_savepoint = QStringLiteral("sitelog_step_%1").arg(depth);
        runQuery(m_db, QStringLiteral("SAVEPOINT %1").arg(m_savepoint));
    } else if (!m_db.transaction()) {
        throw engineError(m_db, m_db.lastError());
    }
    ++depth;
}

Transaction::~Transaction()
{
    if (m_done)
        return;
    if (m_savepoint.isEmpty()) {
        m_db.rollback();
    } else {
        // ROLLBACK TO keeps the savepoint open; RELEASE then removes it. Either may fail when the
        // engine has already ended the whole transaction; the outer guard then finds nothing to
        // commit and reports it.
        try {
            runQuery(m_db, QStringLiteral("ROLLBACK TO SAVEPOINT %1").arg(m_savepoint));
            runQuery(m_db, QStringLiteral("RELEASE SAVEPOINT %1").arg(m_savepoint));
        } catch (const DbError &) {
        }
    }
    leave();
}

void Transaction::commit()
{
    if (m_done)
        return;
    if (!m_savepoint.isEmpty())
        runQuery(m_db, QStringLiteral("RELEASE SAVEPOINT %1").arg(m_savepoint));
    else if (!m_db.commit())
        throw engineError(m_db, m_db.lastError());
    m_done = true;
    leave();
}

void Transaction::leave()
{
    auto it = openGuards().find(m_db.connectionName());
    if (it != openGuards().end() && --*it <= 0)
        openGuards().erase(it);
}

QDate readDate(const QVariant &v)
{
    if (!v.isValid() || v.isNull())
        return QDate();
    if (v.metaType().id() == QMetaType::QDate)
        return v.toDate();
    if (v.metaType().id() == QMetaType::QDateTime)
        return v.toDateTime().date();
    return QDate::fromString(v.toString().left(10), QStringLiteral("yyyy-MM-dd"));
}

QTime readTime(const QVariant &v)
{
    if (!v.isValid() || v.isNull())
        return QTime();
    if (v.metaType().id() == QMetaType::QTime)
        return v.toTime();
    if (v.metaType().id() == QMetaType::QDateTime)
        return v.toDateTime().time();
    const QString s = v.toString();
    QTime t = QTime::fromString(s, QStringLiteral("HH:mm"));
    return t.isValid() ? t : QTime::fromString(s, QStringLiteral("HH:mm:ss"));
}

QString readText(const QVariant &v)
{
    if (!v.isValid() || v.isNull())
        return QString(QLatin1String(""));
    return v.toString();
}

int readInt(const QVariant &v)
{
    bool ok = false;
    const int n = v.toInt(&ok);
    return ok ? n : 0;
}

double readDouble(const QVariant &v)
{
    bool ok = false;
    const double d = v.toDouble(&ok);
    return ok ? d : 0.0;
}

QString dateToStored(const QDate &d)
{
    return d.toString(QStringLiteral("yyyy-MM-dd"));
}

QString timeToStored(const QTime &t)
{
    return t.toString(QStringLiteral("HH:mm"));
}

void watchStatements(StatementWatcher watcher)
{
    statementWatcher() = std::move(watcher);
}
