/*
 * Maps Report values to T_ConstructionSitelog rows and back, and inserts, reads, updates, lists
 * and deletes those rows. Column order comes from reportListColumns(), which is built once from
 * reportColumnName over ReportColumn 0 to reportColumnCount-1. NikkeiID is the first column and is
 * dropped for writes, so writtenColumns and writtenValues stay aligned index by index. Inserts and
 * deletes share one transaction with the search index (and, for deletes, with the detail rows and
 * photos), so all of these change together.
 */
#include "reports/report_store.h"

#include "search/search_index_store.h"

#include "db/db.h"
#include "db/dialect.h"
#include "reports/detail_row_store.h"
#include "reports/photo_store.h"

#include <QSqlQuery>
#include <QVariant>

namespace {

// Only hours and minutes of a time of day are kept.
QTime hoursAndMinutes(const QTime &t)
{
    // Seconds and milliseconds are dropped; an invalid time stays a null QTime.
    return t.isValid() ? QTime(t.hour(), t.minute()) : QTime();
}

// The stored columns after NikkeiID, and the values of a report for them, in the same order.
QStringList writtenColumns()
{
    QStringList names = reportListColumns();
    // NikkeiID comes first and is assigned by the database, so it is never written.
    names.removeFirst();
    return names;
}

QVariantList writtenValues(const Report &r)
{
    QVariantList values = reportToRow(r);
    values.removeFirst();
    for (ReportColumn c : {ReportColumn::WorkingStart, ReportColumn::WorkingEnd, ReportColumn::OverWorkingStart,
                           ReportColumn::OverWorkingEnd})
        values[int(c) - 1] = hoursAndMinutes(values[int(c) - 1].toTime());
    return values;
}

QString selectColumns()
{
    return reportListColumns().join(QStringLiteral(", "));
}

template <typename Query> Report readRow(const Query &q)
{
    QVariantList row;
    row.reserve(reportColumnCount);
    for (int i = 0; i < reportColumnCount; ++i)
        row << q.value(i);
    return reportFromRow(row);
}

}  // namespace

int NikkeiInsert(const QSqlDatabase &db, const Report &report)
{
    const QStringList columns = writtenColumns();
    // The report and its row in the search index go in together.
    Transaction tx(db);
    // insertReturningId hands back the new NikkeiID, which indexReport needs next.
    const int id =
        int(insertReturningId(db,
                              QStringLiteral("INSERT INTO T_ConstructionSitelog (%1) VALUES (%2)")
                                  .arg(columns.join(QStringLiteral(", ")), placeholders(columns.size())),
                              writtenValues(report), QStringLiteral("NikkeiID")));
    indexReport(db, id);
    tx.commit();
    return id;
}

int insertFirstReport(const QSqlDatabase &db, const QString &projectNumber, const QDateTime &now)
{
    return NikkeiInsert(db, firstReport(projectNumber, now.date()));
}

bool projectOfReportsExists(const QSqlDatabase &db, const QString &projectNumber)
{
    QSqlQuery q = runQuery(db,
                           QStringLiteral("SELECT ExecutionManagementNumber FROM T_ConstructionInformation"
                                          " WHERE ExecutionManagementNumber = ?"),
                           {projectNumber});
    // True when the project's row exists in T_ConstructionInformation; the report table is not
    // consulted.
    return q.next();
}

std::optional<Report> readReport(const QSqlDatabase &db, int nikkeiId)
{
    KeptQuery q(db, QStringLiteral("SELECT %1 FROM T_ConstructionSitelog WHERE NikkeiID = ?").arg(selectColumns()),
                {nikkeiId});
    if (!q.next())
        return std::nullopt;
    return readRow(q);
}

bool updateReport(const QSqlDatabase &db, const Report &report)
{
    QStringList assignments;
    for (const QString &c : writtenColumns())
        assignments << c + QStringLiteral(" = ?");
    QVariantList values = writtenValues(report);
    // NikkeiID is appended last to bind the WHERE placeholder that follows the SET values.
    values << report.NikkeiID;
    KeptQuery q(db,
                QStringLiteral("UPDATE T_ConstructionSitelog SET %1 WHERE NikkeiID = ?")
                    .arg(assignments.join(QStringLiteral(", "))),
                values);
    // Zero rows affected means no report has this id; saveReport treats that as DeletedElsewhere.
    return q.numRowsAffected() > 0;
}

// ---- The report list and deleting reports ----

const QStringList &reportListColumns()
{
    // Built once on first use; the returned reference stays valid for the rest of the program.
    static const QStringList names = [] {
        QStringList n;
        for (int i = 0; i < reportColumnCount; ++i)
            n << reportColumnName(ReportColumn(i));
        return n;
    }();
    return names;
}

QVector<Report> selectReports(const QSqlDatabase &db, const QString &projectNumber, int sortOrder)
{
    // Any sortOrder other than SortByKousyu sorts by date first; NikkeiID as the last key makes
    // the order total, so reports with equal keys keep a stable order.
    const QString order = sortOrder == SortByKousyu
                              ? QStringLiteral("Kousyu DESC, WorkingDate DESC, NikkeiID")
                              : QStringLiteral("WorkingDate DESC, Kousyu DESC, NikkeiID");
    QSqlQuery q = runForwardQuery(db,
                                  QStringLiteral("SELECT %1 FROM T_ConstructionSitelog "
                                                 "WHERE ExecutionManagementNumber = ? ORDER BY %2")
                                      .arg(selectColumns(), order),
                                  {projectNumber});
    QVector<Report> reports;
    while (nextRow(q))
        reports << readRow(q);
    return reports;
}

bool reportExists(const QSqlDatabase &db, int nikkeiId)
{
    QSqlQuery q = runQuery(db, QStringLiteral("SELECT NikkeiID FROM T_ConstructionSitelog WHERE NikkeiID = ?"),
                           {nikkeiId});
    return q.next();
}

void deleteReportWithDetails(const QSqlDatabase &db, int nikkeiId)
{
    // A failure goes to the caller as it came: its kind (a locked file, a lost connection) decides
    // what the user is told, and a table's name means nothing to them.
    Transaction tx(db);
    // The header row, each family's detail rows, the photos and the search row go in one
    // transaction, so a failure at any step leaves all of them in place.
    runQuery(db, QStringLiteral("DELETE FROM T_ConstructionSitelog WHERE NikkeiID = ?"), {nikkeiId});
    for (const DetailTable &t : detailTables())
        deleteDetailRows(db, t.family, nikkeiId);
    deleteReportPhotos(db, nikkeiId);
    unindexReport(db, nikkeiId);
    tx.commit();
}
