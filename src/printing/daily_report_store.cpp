#include "printing/daily_report_store.h"

#include "common/comma_text.h"
#include "db/db.h"

#include <QSqlQuery>

QStringList dayWorkDetailLines(const QSqlDatabase &db, const QString &projectNumber, const QDate &day)
{
    QSqlQuery q = runQuery(db,
                           QStringLiteral("SELECT WorkDetail FROM T_ConstructionSitelog"
                                          " WHERE WorkingDate = ? AND ExecutionManagementNumber = ?"
                                          " ORDER BY NikkeiID"),
                           {day, projectNumber});
    QStringList lines;
    while (q.next())
        lines << commaTextToLines(readText(q.value(0)));
    return lines;
}

QDate dayPlannedDate(const QSqlDatabase &db, const QString &projectNumber, const QDate &day)
{
    // The first of the day's planned dates with a missing one first: no date when any report of
    // the day lacks one, else the earliest. As one aggregate (no ordering), the engine finds the
    // day's reports by day and project instead of walking the project's reports in date order.
    QSqlQuery q = runQuery(db,
                           QStringLiteral("SELECT CASE WHEN count(*) > count(WorkingPlanDate) THEN NULL"
                                          " ELSE min(WorkingPlanDate) END FROM T_ConstructionSitelog"
                                          " WHERE WorkingDate = ? AND ExecutionManagementNumber = ?"),
                           {day, projectNumber});
    return q.next() ? readDate(q.value(0)) : QDate();
}

QStringList plannedWorkLines(const QSqlDatabase &db, const QString &projectNumber, const QDate &planDate)
{
    QSqlQuery q = runQuery(db,
                           QStringLiteral("SELECT NextWorkSchedule FROM T_ConstructionSitelog"
                                          " WHERE WorkingPlanDate = ? AND ExecutionManagementNumber = ?"
                                          " ORDER BY NikkeiID"),
                           {planDate, projectNumber});
    QStringList lines;
    while (q.next())
        lines << commaTextToLines(readText(q.value(0)));
    return lines;
}

PrintProjectHeader printProjectHeader(const QSqlDatabase &db, const QString &projectNumber)
{
    QSqlQuery q = runQuery(db,
                           QStringLiteral("SELECT ConstructionSubject, ClientName, DeliveryDestination, FieldAgent,"
                                          " Start, \"End\" FROM T_ConstructionInformation"
                                          " WHERE ExecutionManagementNumber = ?"),
                           {projectNumber});
    PrintProjectHeader h;
    if (q.next()) {
        h.constructionSubject = readText(q.value(0));
        h.clientName = readText(q.value(1));
        h.deliveryDestination = readText(q.value(2));
        h.fieldAgent = readText(q.value(3));
        h.start = readDate(q.value(4));
        h.end = readDate(q.value(5));
    }
    return h;
}

PrintWorkType printWorkType(const QSqlDatabase &db, int nikkeiId)
{
    QSqlQuery q = runQuery(db,
                           QStringLiteral("SELECT Kousyu, Syubetu, Saibetu, Suryou, Tani FROM T_ConstructionSitelog"
                                          " WHERE NikkeiID = ?"),
                           {nikkeiId});
    PrintWorkType w;
    if (q.next()) {
        w.kousyu = readText(q.value(0));
        w.syubetu = readText(q.value(1));
        w.saibetu = readText(q.value(2));
        w.hasSuryou = !q.value(3).isNull();
        w.suryou = readDouble(q.value(3));
        w.tani = readText(q.value(4));
    }
    return w;
}

namespace {

void readSums(const QSqlQuery &q, int first, PrintLabourRow &row)
{
    row.start = readTime(q.value(first));
    row.end = readTime(q.value(first + 1));
    row.normalTime = readDouble(q.value(first + 2));
    row.overTime = readDouble(q.value(first + 3));
    row.shinyaTime = readDouble(q.value(first + 4));
}

}  // namespace

QVector<PrintLabourRow> ownLabourOfDay(const QSqlDatabase &db, const QString &projectNumber, const QDate &day)
{
    QSqlQuery q = runQuery(db,
                           QStringLiteral("SELECT LaborType, Laborer, MIN(StartTime) AS Start, MAX(EndTime) AS \"End\","
                                          " SUM(NormalTime) AS NormalTimeSUM, SUM(OverTime) AS OverTimeSUM,"
                                          " SUM(ShinyaTime) AS ShinyaTimeSUM"
                                          " FROM T_MrkLaborer WHERE WorkingDate = ? AND ExecutionManagementNumber = ?"
                                          " GROUP BY LaborType, Laborer ORDER BY LaborType, Laborer"),
                           {day, projectNumber});
    QVector<PrintLabourRow> rows;
    while (q.next()) {
        PrintLabourRow row;
        row.laborType = readText(q.value(0));
        row.laborer = readText(q.value(1));
        readSums(q, 2, row);
        rows << row;
    }
    return rows;
}

QVector<PrintLabourRow> outsourcedLabourOfDay(const QSqlDatabase &db, const QString &projectNumber,
                                              const QDate &day)
{
    QSqlQuery q = runQuery(db,
                           QStringLiteral("SELECT NikkeiID, VendorName, LaborType, Laborer, MIN(StartTime) AS Start,"
                                          " MAX(EndTime) AS \"End\", SUM(NormalTime) AS NormalTimeSUM,"
                                          " SUM(OverTime) AS OverTimeSUM, SUM(ShinyaTime) AS ShinyaTimeSUM"
                                          " FROM T_OutsourcingLaborer WHERE WorkingDate = ? AND ExecutionManagementNumber = ?"
                                          " GROUP BY NikkeiID, VendorName, LaborType, Laborer"
                                          " ORDER BY NikkeiID, VendorName, LaborType, Laborer"),
                           {day, projectNumber});
    QVector<PrintLabourRow> rows;
    while (q.next()) {
        PrintLabourRow row;
        row.nikkeiId = readInt(q.value(0));
        row.vendorName = readText(q.value(1));
        row.laborType = readText(q.value(2));
        row.laborer = readText(q.value(3));
        readSums(q, 4, row);
        rows << row;
    }
    return rows;
}
