#include "db/db.h"

#include <QSqlError>

DbError::DbError(const QString &text) : std::runtime_error(text.toStdString()), m_text(text) {}

namespace {
QString errorText(const QSqlError &e)
{
    return e.databaseText().isEmpty() ? e.text() : e.databaseText();
}

QSqlQuery execute(const QSqlDatabase &db, const QString &sql, const QVariantList &values, bool forwardOnly)
{
    if (!db.isOpen())
        throw DbError(QStringLiteral("データベースに接続されていません。"));
    QSqlQuery q(db);
    q.setForwardOnly(forwardOnly);
    if (!q.prepare(sql))
        throw DbError(q.lastError().databaseText().isEmpty() ? q.lastError().text()
                                                              : q.lastError().databaseText());
    for (int i = 0; i < values.size(); ++i)
        q.bindValue(i, values.at(i));
    if (!q.exec())
        throw DbError(q.lastError().databaseText().isEmpty() ? q.lastError().text()
                                                              : q.lastError().databaseText());
    return q;
}
}  // namespace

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
        throw DbError(errorText(q.lastError()));
    return false;
}

Transaction::Transaction(const QSqlDatabase &db) : m_db(db)
{
    if (!m_db.isOpen())
        throw DbError(QStringLiteral("データベースに接続されていません。"));
    if (!m_db.transaction())
        throw DbError(m_db.lastError().databaseText());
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
        throw DbError(m_db.lastError().databaseText());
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
