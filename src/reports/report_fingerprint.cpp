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
#include <algorithm>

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

}  // namespace

QByteArray reportFingerprint(const QSqlDatabase &db, int nikkeiId)
{
    const bool server = engineOf(db) == DbEngine::Postgres;
    // On the server the header row is locked for the rest of the caller's transaction, so a
    // colleague's save waits until this one is done instead of slipping in between.
    if (server && inTransaction(db))
        KeptQuery lock(db,
                       QStringLiteral("SELECT NikkeiID FROM T_ConstructionSitelog WHERE NikkeiID = ? FOR UPDATE"),
                       {nikkeiId});
    // The header and the four lists in one statement: part 0 the header, part k the k-th list, each
    // row with every column (by name: a statement kept prepared must not change its result's
    // shape), the shorter parts filled with nulls. A server wants one type per result column, so
    // there every value is read as text.
    const QStringList &header = reportListColumns();
    int width = int(header.size());
    for (const DetailTable &family : detailTables())
        width = std::max(width, int(family.columns.size()));
    auto part = [&](int number, const QStringList &columns, const QString &table) {
        QStringList values{QString::number(number)};
        for (const QString &c : columns)
            values << (server ? QStringLiteral("CAST(%1 AS TEXT)").arg(c) : c);
        for (int i = int(columns.size()); i < width; ++i)
            values << QStringLiteral("NULL");
        return QStringLiteral("SELECT %1 FROM %2 WHERE NikkeiID = ?").arg(values.join(QLatin1String(", ")), table);
    };
    QStringList parts{part(0, header, QStringLiteral("T_ConstructionSitelog"))};
    QVariantList ids{nikkeiId};
    int number = 0;
    for (const DetailTable &family : detailTables()) {
        // Each list in RomuId order (its second column), then by every column.
        const int romu = int(family.columns.indexOf(QStringLiteral("RomuId")));
        QStringList columns = family.columns;
        columns.move(romu, 0);
        parts << part(++number, columns, family.table);
        ids << nikkeiId;
    }
    QStringList order;
    for (int i = 1; i <= width + 1; ++i)
        order << QString::number(i);
    KeptQuery q(db,
                parts.join(QStringLiteral(" UNION ALL ")) + QStringLiteral(" ORDER BY ")
                    + order.join(QLatin1String(", ")),
                ids);
    QCryptographicHash hash(QCryptographicHash::Sha256);
    bool found = false;
    int listed = 0;  // the lists whose name is in the digest
    const QVector<DetailTable> &families = detailTables();
    while (q.next()) {
        const int which = q.value(0).toInt();
        if (which == 0)
            found = true;
        while (listed < which)
            hash.addData(families.at(listed++).table.toUtf8());
        const int columns = which == 0 ? int(header.size()) : int(families.at(which - 1).columns.size());
        for (int i = 1; i <= columns; ++i)
            addValue(hash, q.value(i));
        if (which > 0)
            hash.addData(QByteArrayLiteral("\x1e"));
    }
    if (!found)
        return QByteArray();
    while (listed < int(families.size()))
        hash.addData(families.at(listed++).table.toUtf8());
    return hash.result();
}
