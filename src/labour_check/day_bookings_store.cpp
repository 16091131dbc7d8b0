#include "labour_check/day_bookings_store.h"

#include "common/number_text.h"
#include "db/db.h"

#include <QSqlQuery>
#include <algorithm>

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

std::vector<std::vector<DayBooking>> bookingsElsewhereOfEach(const QSqlDatabase &db,
                                                             const std::vector<LabourWorker> &workers,
                                                             const QDate &day, int exceptReport)
{
    std::vector<std::vector<DayBooking>> out(workers.size());
    for (LabourKind kind : {LabourKind::OwnCompany, LabourKind::Subcontracted}) {
        const bool own = kind == LabourKind::OwnCompany;
        // The query of one worker (bookingsElsewhere), once per worker of the kind, its results
        // told apart by the worker's place in the list. A compound statement of the file engine
        // takes at most 500 parts.
        const QString part =
            own ? QStringLiteral(
                "SELECT %1, ExecutionManagementNumber, NikkeiID, SUM(NormalTime) FROM T_MrkLaborer "
                "WHERE WorkingDate = ? AND Laborer = ? AND NikkeiID <> ? "
                "GROUP BY ExecutionManagementNumber, NikkeiID")
                : QStringLiteral("SELECT %1, ExecutionManagementNumber, NikkeiID, SUM(NormalTime) "
                                 "FROM T_OutsourcingLaborer "
                                 "WHERE WorkingDate = ? AND VendorName = ? AND Laborer = ? AND NikkeiID <> ? "
                                 "GROUP BY ExecutionManagementNumber, NikkeiID");
        const int perPart = own ? 3 : 4;
        const int perStatement = std::min(500, maxBoundValues(db) / perPart);
        std::vector<int> ofKind;
        for (int i = 0; i < int(workers.size()); ++i)
            if (workers[size_t(i)].kind == kind)
                ofKind.push_back(i);
        for (size_t first = 0; first < ofKind.size(); first += size_t(perStatement)) {
            const size_t last = std::min(ofKind.size(), first + size_t(perStatement));
            QStringList parts;
            QVariantList values;
            for (size_t k = first; k < last; ++k) {
                const LabourWorker &w = workers[size_t(ofKind[k])];
                parts << part.arg(ofKind[k]);
                values << day;
                if (!own)
                    values << w.vendor;
                values << w.laborer << exceptReport;
            }
            KeptQuery q(db, parts.join(QStringLiteral(" UNION ALL ")) + QStringLiteral(" ORDER BY 1, 2, 3"),
                        values);
            while (q.next())
                out[size_t(q.value(0).toInt())].push_back(
                    {readText(q.value(1)), q.value(2).toInt(), readDouble(q.value(3))});
        }
    }
    return out;
}

std::vector<WorkerDay> workersOverLimit(const QSqlDatabase &db, const QDate &day, int reportId,
                                        const std::vector<ReportLabourRow> &rows)
{
    // Every worker's day read at once: one statement per kind of labour, however many rows.
    std::vector<WorkerDay> days =
        gatherWorkerDays(rows, [](const LabourWorker &) { return std::vector<DayBooking>(); });
    std::vector<LabourWorker> workers;
    for (const WorkerDay &d : days)
        workers.push_back(d.worker);
    const std::vector<std::vector<DayBooking>> elsewhere = bookingsElsewhereOfEach(db, workers, day, reportId);
    for (size_t i = 0; i < days.size(); ++i)
        days[i].elsewhere = elsewhere[i];
    std::erase_if(days, [](const WorkerDay &d) { return !d.overLimit(); });
    return days;
}
