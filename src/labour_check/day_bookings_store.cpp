#include "labour_check/day_bookings_store.h"

#include "common/number_text.h"
#include "db/db.h"

#include <QSqlQuery>

std::vector<DayBooking> bookingsElsewhere(const QSqlDatabase &db, const LabourWorker &worker, const QDate &day,
                                          int exceptReport)
{
    std::vector<DayBooking> out;
    // The same comparisons as the duplicate check's groups: day and name (and vendor), by `=`.
    QSqlQuery q = worker.kind == LabourKind::OwnCompany
                      ? runQuery(db,
                                 QStringLiteral("SELECT ExecutionManagementNumber, NikkeiID, SUM(NormalTime) "
                                                "FROM T_MrkLaborer "
                                                "WHERE WorkingDate = ? AND Laborer = ? AND NikkeiID <> ? "
                                                "GROUP BY ExecutionManagementNumber, NikkeiID "
                                                "ORDER BY ExecutionManagementNumber, NikkeiID"),
                                 {day, worker.laborer, exceptReport})
                      : runQuery(db,
                                 QStringLiteral("SELECT ExecutionManagementNumber, NikkeiID, SUM(NormalTime) "
                                                "FROM T_OutsourcingLaborer "
                                                "WHERE WorkingDate = ? AND VendorName = ? AND Laborer = ? "
                                                "AND NikkeiID <> ? "
                                                "GROUP BY ExecutionManagementNumber, NikkeiID "
                                                "ORDER BY ExecutionManagementNumber, NikkeiID"),
                                 {day, worker.vendor, worker.laborer, exceptReport});
    while (q.next())
        out.push_back({readText(q.value(0)), q.value(1).toInt(), readDouble(q.value(2))});
    return out;
}

std::vector<ReportLabourRow> reportLabourRows(DetailFamily family, const QVector<QStringList> &gridRows)
{
    std::vector<ReportLabourRow> out;
    if (family != DetailFamily::Mrk && family != DetailFamily::Outsourcing)
        return out;
    const DetailTable &t = detailTable(family);
    const int hours = t.columnOf(DetailColumnKind::Hours);  // the first: regular hours
    const int vendor = t.columns.indexOf(QStringLiteral("VendorName"));
    const int laborer = t.columns.indexOf(QStringLiteral("Laborer"));
    for (const QStringList &row : gridRows) {
        LabourWorker w;
        w.kind = family == DetailFamily::Mrk ? LabourKind::OwnCompany : LabourKind::Subcontracted;
        w.laborer = row.value(laborer);
        if (vendor >= 0)
            w.vendor = row.value(vendor);
        out.push_back({w, t.storedHours(VarToExtended(row.value(hours)))});
    }
    return out;
}

std::vector<WorkerDay> workersOverLimit(const QSqlDatabase &db, const QDate &day, int reportId,
                                        const std::vector<ReportLabourRow> &rows)
{
    std::vector<WorkerDay> days =
        gatherWorkerDays(rows, [&](const LabourWorker &w) { return bookingsElsewhere(db, w, day, reportId); });
    std::erase_if(days, [](const WorkerDay &d) { return !d.overLimit(); });
    return days;
}
