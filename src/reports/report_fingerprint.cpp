#include "reports/report_fingerprint.h"

#include "db/db.h"
#include "db/dialect.h"
#include "reports/detail_families.h"
#include "reports/report_store.h"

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
    // Dates and times are written by hand: a long list has a hundred thousand of them.
    auto digits = [](char *out, int value, int width) {
        for (int i = width - 1; i >= 0; --i, value /= 10)
            out[i] = char('0' + value % 10);
    };
    if (!v.isValid() || v.isNull()) {
        text = QByteArrayLiteral("\x01null");
    } else if (v.metaType().id() == QMetaType::QDate) {
        const QDate d = v.toDate();
        if (d.isValid() && d.year() >= 0 && d.year() <= 9999) {
            char buf[10] = {0, 0, 0, 0, '-', 0, 0, '-', 0, 0};
            digits(buf, d.year(), 4);
            digits(buf + 5, d.month(), 2);
            digits(buf + 8, d.day(), 2);
            hash.addData(QByteArrayView(buf, 10));
            hash.addData(QByteArrayView("\x1f", 1));
            return;
        }
        text = d.toString(Qt::ISODate).toUtf8();
    } else if (v.metaType().id() == QMetaType::QTime) {
        const QTime t = v.toTime();
        if (t.isValid()) {
            char buf[5] = {0, 0, ':', 0, 0};
            digits(buf, t.hour(), 2);
            digits(buf + 3, t.minute(), 2);
            hash.addData(QByteArrayView(buf, 5));
            hash.addData(QByteArrayView("\x1f", 1));
            return;
        }
        text = t.toString(QStringLiteral("HH:mm")).toUtf8();
    } else if (v.metaType().id() == QMetaType::Double || v.metaType().id() == QMetaType::Float)
        text = QByteArray::number(v.toDouble(), 'g', 15);
    else
        text = v.toString().toUtf8();
    hash.addData(text);
    hash.addData(QByteArrayLiteral("\x1f"));
}

void addRows(QCryptographicHash &hash, KeptQuery &q, int columns)
{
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
    // The columns by name: a statement kept prepared must not change its result's shape.
    const QStringList &columns = reportListColumns();
    QCryptographicHash hash(QCryptographicHash::Sha256);
    {
        KeptQuery header(db,
                         QStringLiteral("SELECT %1 FROM T_ConstructionSitelog WHERE NikkeiID = ?")
                                 .arg(columns.join(QLatin1String(", ")))
                             + lock,
                         {nikkeiId});
        if (!header.next())
            return QByteArray();
        for (int i = 0; i < columns.size(); ++i)
            addValue(hash, header.value(i));
    }
    for (const DetailTable &family : detailTables()) {
        hash.addData(family.table.toUtf8());
        KeptQuery rows(db,
                       QStringLiteral("SELECT %1 FROM %2 WHERE NikkeiID = ? ORDER BY RomuId, %3")
                           .arg(family.columns.join(QLatin1String(", ")), family.table,
                                family.columns.join(QLatin1String(", "))),
                       {nikkeiId});
        addRows(hash, rows, int(family.columns.size()));
    }
    return hash.result();
}
