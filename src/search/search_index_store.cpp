#include "search/search_index_store.h"

#include "search/search_text.h"

#include "common/comma_text.h"
#include "db/db.h"
#include "db/dialect.h"

#include <QHash>
#include <QSqlQuery>
#include <QVector>
#include <algorithm>

namespace {

const QString kInsert = QStringLiteral(
    "INSERT INTO T_ReportSearch (NikkeiID, ExecutionManagementNumber, WorkingDate, WorkText, PlanText, KindText,"
    " AuthorText, OwnText, VendorText) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)");

const QString kHeader = QStringLiteral("SELECT NikkeiID, ExecutionManagementNumber, WorkingDate, WorkDetail, "
                                       "NextWorkSchedule, Kousyu, Syubetu, Saibetu,"
                                       " InputMan FROM T_ConstructionSitelog");
const QString kOwn = QStringLiteral("SELECT NikkeiID, Laborer FROM T_MrkLaborer");
const QString kVendors = QStringLiteral("SELECT NikkeiID, VendorName, Laborer FROM T_OutsourcingLaborer");

struct Pending {
    QVariant project;
    QVariant date;
    QString work, plan, kind, author;
    QStringList own, vendors;
};

QString vendorLine(const QVariant &vendor, const QVariant &worker)
{
    const QString v = readText(vendor).trimmed();
    const QString w = readText(worker).trimmed();
    if (v.isEmpty() || w.isEmpty())
        return v + w;
    return v + QStringLiteral("　") + w;
}

template <typename Query> void readHeader(Query &q, Pending &p)
{
    p.project = q.value(1);
    p.date = q.value(2);
    p.work = joinSearchLines(commaTextToLines(readText(q.value(3))));
    p.plan = joinSearchLines(commaTextToLines(readText(q.value(4))));
    p.kind = joinSearchLines({readText(q.value(5)), readText(q.value(6)), readText(q.value(7))});
    p.author = joinSearchLines({readText(q.value(8))});
}

QVariantList rowValues(int id, const Pending &p)
{
    return {id,
            p.project,
            p.date,
            foldForSearch(p.work),
            foldForSearch(p.plan),
            foldForSearch(p.kind),
            foldForSearch(p.author),
            foldForSearch(joinSearchLines(p.own)),
            foldForSearch(joinSearchLines(p.vendors))};
}

qint64 count(const QSqlDatabase &db, const QString &table)
{
    QSqlQuery q = runQuery(db, QStringLiteral("SELECT count(*) FROM %1").arg(table));
    return q.next() ? q.value(0).toLongLong() : 0;
}

bool tableExists(const QSqlDatabase &db)
{
    QSqlQuery q =
        engineOf(db) == DbEngine::Postgres
            ? runQuery(db, QStringLiteral(
                               "SELECT count(*) FROM information_schema.tables"
                               " WHERE table_schema = current_schema() AND lower(table_name) = 't_reportsearch'"))
            : runQuery(db, QStringLiteral("SELECT count(*) FROM sqlite_master WHERE type = 'table'"
                                          " AND lower(name) = 't_reportsearch'"));
    return q.next() && q.value(0).toInt() > 0;
}

}  // namespace

void indexReport(const QSqlDatabase &db, int nikkeiId)
{
    Transaction tx(db);
    {
        KeptQuery deletion(db, QStringLiteral("DELETE FROM T_ReportSearch WHERE NikkeiID = ?"), {nikkeiId});
    }
    KeptQuery h(db, kHeader + QStringLiteral(" WHERE NikkeiID = ?"), {nikkeiId});
    if (h.next()) {
        Pending p;
        readHeader(h, p);
        {
            KeptQuery o(db, kOwn + QStringLiteral(" WHERE NikkeiID = ? ORDER BY RomuId"), {nikkeiId});
            while (o.next())
                p.own << readText(o.value(1));
        }
        {
            KeptQuery v(db, kVendors + QStringLiteral(" WHERE NikkeiID = ? ORDER BY RomuId"), {nikkeiId});
            while (v.next())
                p.vendors << vendorLine(v.value(1), v.value(2));
        }
        KeptQuery insert(db, kInsert, rowValues(nikkeiId, p));
    }
    tx.commit();
}

void unindexReport(const QSqlDatabase &db, int nikkeiId)
{
    runQuery(db, QStringLiteral("DELETE FROM T_ReportSearch WHERE NikkeiID = ?"), {nikkeiId});
}

void unindexProject(const QSqlDatabase &db, const QString &projectNumber)
{
    runQuery(db, QStringLiteral("DELETE FROM T_ReportSearch WHERE ExecutionManagementNumber = ?"),
             {projectNumber});
}

bool searchIndexComplete(const QSqlDatabase &db)
{
    if (!tableExists(db))
        return false;
    return count(db, QStringLiteral("T_ReportSearch")) == count(db, QStringLiteral("T_ConstructionSitelog"));
}

bool buildSearchIndex(const QSqlDatabase &db, const std::function<bool(int, int)> &progress, int *written)
{
    if (written)
        *written = 0;
    Transaction tx(db);
    if (!tableExists(db))
        for (const QString &statement : searchIndexStatementsFor(engineOf(db)))
            runQuery(db, statement);
    runQuery(db,
             QStringLiteral(
                 "DELETE FROM T_ReportSearch WHERE NikkeiID NOT IN (SELECT NikkeiID FROM T_ConstructionSitelog)"));

    QVector<int> missing;
    {
        QSqlQuery q = runForwardQuery(db, QStringLiteral("SELECT r.NikkeiID FROM T_ConstructionSitelog r"
                                                         " LEFT JOIN T_ReportSearch s ON s.NikkeiID = r.NikkeiID"
                                                         " WHERE s.NikkeiID IS NULL ORDER BY r.NikkeiID"));
        while (nextRow(q))
            missing << q.value(0).toInt();
    }
    const int total = int(missing.size());
    if (progress && !progress(0, total))
        return false;

    PreparedStatement insert(db, kInsert);
    // In runs of ids, each run read with one query per table over its id range.
    constexpr int Chunk = 2000;
    for (int first = 0; first < total; first += Chunk) {
        const int last = std::min(total, first + Chunk) - 1;
        const QVariantList range = {missing.at(first), missing.at(last)};
        QHash<int, Pending> rows;
        {
            QSqlQuery h = runForwardQuery(db, kHeader + QStringLiteral(" WHERE NikkeiID BETWEEN ? AND ?"), range);
            while (nextRow(h))
                readHeader(h, rows[h.value(0).toInt()]);
        }
        {
            QSqlQuery o = runForwardQuery(
                db, kOwn + QStringLiteral(" WHERE NikkeiID BETWEEN ? AND ? ORDER BY NikkeiID, RomuId"), range);
            while (nextRow(o)) {
                const auto it = rows.find(o.value(0).toInt());
                if (it != rows.end())
                    it->own << readText(o.value(1));
            }
        }
        {
            QSqlQuery v = runForwardQuery(
                db, kVendors + QStringLiteral(" WHERE NikkeiID BETWEEN ? AND ? ORDER BY NikkeiID, RomuId"), range);
            while (nextRow(v)) {
                const auto it = rows.find(v.value(0).toInt());
                if (it != rows.end())
                    it->vendors << vendorLine(v.value(1), v.value(2));
            }
        }
        for (int i = first; i <= last; ++i) {
            const auto it = rows.constFind(missing.at(i));
            if (it == rows.constEnd())
                continue;
            insert.run(rowValues(missing.at(i), *it));
            if (written)
                ++*written;
        }
        if (progress && !progress(last + 1, total))
            return false;
    }
    tx.commit();
    return true;
}
