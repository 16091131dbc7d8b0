#include "db/db.h"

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
DbError engineError(const QSqlError &e)
{
    const QString text = e.databaseText().isEmpty() ? e.text() : e.databaseText();
    bool ok = false;
    const int code = e.nativeErrorCode().toInt(&ok);
    DbFailure kind = ok ? failureFromEngineCode(code) : DbFailure::Other;
    // The password was accepted when the connection opened: a page that cannot be decrypted now
    // is a damaged page.
    if (kind == DbFailure::WrongKeyOrNotDb)
        kind = DbFailure::Damaged;
    return DbError(kind, text);
}
}  // namespace

QSqlQuery runQuery(const QSqlDatabase &db, const QString &sql, const QVariantList &values)
{
    if (!db.isOpen())
        throw DbError(QStringLiteral("データベースに接続されていません。"));
    QSqlQuery q(db);
    if (!q.prepare(sql))
        throw engineError(q.lastError());
    for (int i = 0; i < values.size(); ++i)
        q.bindValue(i, values.at(i));
    if (!q.exec())
        throw engineError(q.lastError());
    return q;
}

Transaction::Transaction(const QSqlDatabase &db) : m_db(db)
{
    if (!m_db.isOpen())
        throw DbError(QStringLiteral("データベースに接続されていません。"));
    if (!m_db.transaction())
        throw engineError(m_db.lastError());
}

Transaction::~Transaction()
{
    if (!m_done)
        m_db.rollback();
}

void Transaction::commit()
{
    if (m_done)
        return;
    if (!m_db.commit())
        throw engineError(m_db.lastError());
    m_done = true;
}

QVariant nullDate()
{
    return QVariant(QMetaType::fromType<QDate>());
}

QVariant nullTime()
{
    return QVariant(QMetaType::fromType<QTime>());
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
