#include "labour_check/day_bookings_store.h"

#include "common/number_text.h"
#include "db/db.h"

#include <QHash>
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

namespace {

// The query of one worker (bookingsElsewhere), once per worker of the kind, their results told
// apart by the worker's place in the list: one statement for a report's usual few workers, each
// found through the index by day and worker.
void readEachWorker(const QSqlDatabase &db, LabourKind kind, const std::vector<LabourWorker> &workers,
                    const std::vector<int> &ofKind, const QDate &day, int exceptReport,
                    std::vector<std::vector<DayBooking>> &out)
{
    const bool own = kind == LabourKind::OwnCompany;
    const QString part =
        own ? QStringLiteral("SELECT %1, ExecutionManagementNumber, NikkeiID, SUM(NormalTime) FROM T_MrkLaborer "
                             "WHERE WorkingDate = ? AND Laborer = ? AND NikkeiID <> ? "
                             "GROUP BY ExecutionManagementNumber, NikkeiID")
            : QStringLiteral("SELECT %1, ExecutionManagementNumber, NikkeiID, SUM(NormalTime) "
                             "FROM T_OutsourcingLaborer "
                             "WHERE WorkingDate = ? AND VendorName = ? AND Laborer = ? AND NikkeiID <> ? "
                             "GROUP BY ExecutionManagementNumber, NikkeiID");
    QStringList parts;
    QVariantList values;
    for (int i : ofKind) {
        const LabourWorker &w = workers[size_t(i)];
        parts << part.arg(i);
        values << day;
        if (!own)
            values << w.vendor;
        values << w.laborer << exceptReport;
    }
    KeptQuery q(db, parts.join(QStringLiteral(" UNION ALL ")) + QStringLiteral(" ORDER BY 1, 2, 3"), values);
    while (q.next())
        out[size_t(q.value(0).toInt())].push_back(
            {readText(q.value(1)), q.value(2).toInt(), readDouble(q.value(3))});
}

// The whole day of the kind in the other reports, grouped per worker, project and report as the
// query of one worker groups them, and handed to the workers of the list by their key (which
// compares names as the database does). For a long list (a pasted one of thousands of rows) this
// reads the day's rows once instead of looking up every worker. A missing (null) name or vendor
// equals nothing in the database, so it is left out here too.
void readWholeDay(const QSqlDatabase &db, LabourKind kind, const std::vector<LabourWorker> &workers,
                  const std::vector<int> &ofKind, const QDate &day, int exceptReport,
                  std::vector<std::vector<DayBooking>> &out)
{
    const bool own = kind == LabourKind::OwnCompany;
    QHash<QString, std::vector<int>> places;  // a worker's key: its places in the list
    for (int i : ofKind)
        places[workers[size_t(i)].dayKey()].push_back(i);
    KeptQuery q(db,
                own ? QStringLiteral("SELECT '', Laborer, ExecutionManagementNumber, NikkeiID, SUM(NormalTime) "
                                     "FROM T_MrkLaborer "
                                     "WHERE WorkingDate = ? AND NikkeiID <> ? AND Laborer IS NOT NULL "
                                     "GROUP BY Laborer, ExecutionManagementNumber, NikkeiID "
                                     "ORDER BY ExecutionManagementNumber, NikkeiID")
                    : QStringLiteral("SELECT VendorName, Laborer, ExecutionManagementNumber, NikkeiID, "
                                     "SUM(NormalTime) FROM T_OutsourcingLaborer "
                                     "WHERE WorkingDate = ? AND NikkeiID <> ? AND Laborer IS NOT NULL "
                                     "AND VendorName IS NOT NULL "
                                     "GROUP BY VendorName, Laborer, ExecutionManagementNumber, NikkeiID "
                                     "ORDER BY ExecutionManagementNumber, NikkeiID"),
                {day, exceptReport});
    while (q.next()) {
        const LabourWorker stored{kind, own ? QString() : readText(q.value(0)), readText(q.value(1))};
        const auto it = places.constFind(stored.dayKey());
        if (it == places.cend())
            continue;
        const DayBooking booking{readText(q.value(2)), q.value(3).toInt(), readDouble(q.value(4))};
        for (int i : *it)
            out[size_t(i)].push_back(booking);
    }
}

}  // namespace

std::vector<std::vector<DayBooking>> bookingsElsewhereOfEach(const QSqlDatabase &db,
                                                             const std::vector<LabourWorker> &workers,
                                                             const QDate &day, int exceptReport)
{
    std::vector<std::vector<DayBooking>> out(workers.size());
    for (LabourKind kind : {LabourKind::OwnCompany, LabourKind::Subcontracted}) {
        std::vector<int> ofKind;
        for (int i = 0; i < int(workers.size()); ++i)
            if (workers[size_t(i)].kind == kind)
                ofKind.push_back(i);
        if (ofKind.empty())
            continue;
        // A compound statement of the file engine takes at most 500 parts; more workers than one
        // statement holds read the day instead.
        const int perPart = kind == LabourKind::OwnCompany ? 3 : 4;
        if (int(ofKind.size()) <= std::min(WorkersLookedUpOneByOne, maxBoundValues(db) / perPart))
            readEachWorker(db, kind, workers, ofKind, day, exceptReport, out);
        else
            readWholeDay(db, kind, workers, ofKind, day, exceptReport, out);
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
