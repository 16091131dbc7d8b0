#include "printing/daily_report_store.h"

#include "common/comma_text.h"
#include "db/db.h"

PrintHeading printHeading(const QSqlDatabase &db, const QString &projectNumber, int nikkeiId)
{
    // Both looked up by key from a row of its own, so either may be missing without hiding the other.
    KeptQuery q(db,
                QStringLiteral("SELECT c.ConstructionSubject, c.ClientName, c.DeliveryDestination, c.FieldAgent,"
                               " c.Start, c.\"End\", s.Kousyu, s.Syubetu, s.Saibetu, s.Suryou, s.Tani"
                               " FROM (SELECT 1 AS One) o"
                               " LEFT JOIN T_ConstructionInformation c ON c.ExecutionManagementNumber = ?"
                               " LEFT JOIN T_ConstructionSitelog s ON s.NikkeiID = ?"),
                {projectNumber, nikkeiId});
    PrintHeading h;
    if (q.next()) {
        h.project.constructionSubject = readText(q.value(0));
        h.project.clientName = readText(q.value(1));
        h.project.deliveryDestination = readText(q.value(2));
        h.project.fieldAgent = readText(q.value(3));
        h.project.start = readDate(q.value(4));
        h.project.end = readDate(q.value(5));
        h.workType.kousyu = readText(q.value(6));
        h.workType.syubetu = readText(q.value(7));
        h.workType.saibetu = readText(q.value(8));
        h.workType.hasSuryou = !q.value(9).isNull();
        h.workType.suryou = readDouble(q.value(9));
        h.workType.tani = readText(q.value(10));
    }
    return h;
}

PrintDay printDay(const QSqlDatabase &db, const QString &projectNumber, const QDate &day)
{
    // The planned date is the first of the day's planned dates with a missing one first: no date
    // when any report of the day lacks one, else the earliest. It is one aggregate of its own (no
    // ordering), so the engine finds the day's reports by day and project for it too instead of
    // walking the project's reports in date order; the engine works it out once for all the rows.
    KeptQuery q(db,
                QStringLiteral("SELECT WorkDetail, (SELECT CASE WHEN count(*) > count(p.WorkingPlanDate) THEN NULL"
                               " ELSE min(p.WorkingPlanDate) END FROM T_ConstructionSitelog p"
                               " WHERE p.WorkingDate = ? AND p.ExecutionManagementNumber = ?) AS PlanDate"
                               " FROM T_ConstructionSitelog"
                               " WHERE WorkingDate = ? AND ExecutionManagementNumber = ?"
                               " ORDER BY NikkeiID"),
                {day, projectNumber, day, projectNumber});
    PrintDay d;
    bool first = true;
    while (q.next()) {
        d.workDetailLines << commaTextToLines(readText(q.value(0)));
        if (first)
            d.plannedDate = readDate(q.value(1));
        first = false;
    }
    return d;
}

QStringList plannedWorkLines(const QSqlDatabase &db, const QString &projectNumber, const QDate &planDate)
{
    KeptQuery q(db,
                QStringLiteral("SELECT NextWorkSchedule FROM T_ConstructionSitelog"
                               " WHERE WorkingPlanDate = ? AND ExecutionManagementNumber = ?"
                               " ORDER BY NikkeiID"),
                {planDate, projectNumber});
    QStringList lines;
    while (q.next())
        lines << commaTextToLines(readText(q.value(0)));
    return lines;
}

namespace {

void readSums(const KeptQuery &q, int first, PrintLabourRow &row)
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
    KeptQuery q(db,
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
    KeptQuery q(db,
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
