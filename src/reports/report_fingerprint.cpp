#include "reports/report_fingerprint.h"

#include "db/db.h"
#include "db/dialect.h"
#include "reports/detail_families.h"

#include <QCryptographicHash>
#include <QDate>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTime>

namespace {
// One value in a form that is the same whichever engine read it.
void addValue(QCryptographicHash &hash, const QVariant &v)
{
    QByteArray text;
    if (!v.isValid() || v.isNull())
        text = QByteArrayLiteral("\x01null");
    else if (v.metaType().id() == QMetaType::QDate)
        text = v.toDate().toString(Qt::ISODate).toUtf8();
    else if (v.metaType().id() == QMetaType::QTime)
        text = v.toTime().toString(QStringLiteral("HH:mm")).toUtf8();
    else if (v.metaType().id() == QMetaType::Double || v.metaType().id() == QMetaType::Float)
        text = QByteArray::number(v.toDouble(), 'g', 15);
    else
        text = v.toString().toUtf8();
    hash.addData(text);
    hash.addData(QByteArrayLiteral("\x1f"));
}

void addRows(QCryptographicHash &hash, QSqlQuery &q)
{
    const int columns = q.record().count();
    while (q.next()) {
        for (int i = 0; i < columns; ++i)
            addValue(hash, q.value(i));
        hash.addData(QByteArrayLiteral("\x1e"));
    }
}
}  // namespace

QByteArray reportFingerprint(const QSqlDatabase &db, int nikkeiId)
{
    // On the server the header row is locked for the rest of the caller's transaction, so a
    // colleague's save waits until this one is done instead of slipping in between.
    const QString lock = engineOf(db) == DbEngine::Postgres ? QStringLiteral(" FOR UPDATE") : QString();
    QSqlQuery header = runQuery(db, QStringLiteral("SELECT * FROM T_ConstructionSitelog WHERE NikkeiID = ?") + lock,
                                {nikkeiId});
    QCryptographicHash hash(QCryptographicHash::Sha256);
    const int columns = header.record().count();
    if (!header.next())
        return QByteArray();
    for (int i = 0; i < columns; ++i)
        addValue(hash, header.value(i));
    for (const DetailTable &family : detailTables()) {
        hash.addData(family.table.toUtf8());
        QSqlQuery rows = runQuery(db, QStringLiteral("SELECT %1 FROM %2 WHERE NikkeiID = ? ORDER BY RomuId, %3")
                                          .arg(family.columns.join(QLatin1String(", ")), family.table,
                                               family.columns.join(QLatin1String(", "))),
                                  {nikkeiId});
        addRows(hash, rows);
    }
    return hash.result();
}
