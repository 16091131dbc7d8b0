#include "labour_check/duplicate_store.h"

#include "db/db.h"
#include "db/dialect.h"

#include <QSqlQuery>

namespace {

// The day totals that can count as more than the limit: a total of at most limit + 0.5 never
// does (8.5 counts as 8), so the engine leaves those groups out and the shared rule, which settles
// the total and rounds halves to even, decides on the few that are left.
double prefilterLimit()
{
    return dayTotalNeverOverLimit();
}

// One statement per table: the day totals of the period, joined back to the rows behind them.
// Groups come in the order of worker (and vendor) and day; a group's rows in the order of their
// report and their place in it. Both use the index on day and worker (and vendor), whose last
// column holds the hours, so the totals are read from the index alone; the rows of each group
// that passes are then found through the same index by key (groupRowsJoin).
void ownCompanyRows(const QSqlDatabase &db, const QDate &start, const QDate &end,
                    const std::function<void(const DuplicateEntry &)> &onEntry)
{
    QSqlQuery q = runForwardQuery(
        db,
        QStringLiteral("SELECT m.WorkingDate, m.ExecutionManagementNumber, m.Laborer, m.NormalTime, g.NSUM, "
                       "m.NikkeiID ")
            + groupRowsJoin(engineOf(db),
                            QStringLiteral("(SELECT WorkingDate, Laborer, SUM(NormalTime) AS NSUM "
                                           "FROM T_MrkLaborer "
                                           "WHERE WorkingDate BETWEEN ? AND ? "
                                           "GROUP BY WorkingDate, Laborer "
                                           "HAVING SUM(NormalTime) > CAST(? AS DOUBLE PRECISION))"),
                            QStringLiteral("T_MrkLaborer"), QStringLiteral("m"),
                            {QStringLiteral("WorkingDate"), QStringLiteral("Laborer")},
                            QStringLiteral("m.WorkingDate BETWEEN ? AND ?"))
            + QStringLiteral(" ORDER BY m.Laborer, m.WorkingDate, m.NikkeiID, m.RomuId"),
        {start, end, prefilterLimit(), start, end});
    const QString own = ownCompanyName();
    while (nextRow(q)) {
        if (!exceedsDayLimit(readDouble(q.value(4))))
            continue;
        onEntry({readDate(q.value(0)), readText(q.value(1)), own, readText(q.value(2)), readDouble(q.value(3)),
                 q.value(5).toInt()});
    }
}

void subcontractedRows(const QSqlDatabase &db, const QDate &start, const QDate &end,
                       const std::function<void(const DuplicateEntry &)> &onEntry)
{
    QSqlQuery q = runForwardQuery(
        db,
        QStringLiteral("SELECT m.WorkingDate, m.ExecutionManagementNumber, m.VendorName, m.Laborer, "
                       "m.NormalTime, g.NSUM, m.NikkeiID ")
            + groupRowsJoin(
                engineOf(db),
                QStringLiteral("(SELECT WorkingDate, VendorName, Laborer, SUM(NormalTime) AS NSUM "
                               "FROM T_OutsourcingLaborer "
                               "WHERE WorkingDate BETWEEN ? AND ? "
                               "GROUP BY WorkingDate, VendorName, Laborer "
                               "HAVING SUM(NormalTime) > CAST(? AS DOUBLE PRECISION))"),
                QStringLiteral("T_OutsourcingLaborer"), QStringLiteral("m"),
                {QStringLiteral("WorkingDate"), QStringLiteral("VendorName"), QStringLiteral("Laborer")},
                QStringLiteral("m.WorkingDate BETWEEN ? AND ?"))
            + QStringLiteral(" ORDER BY m.VendorName, m.Laborer, m.WorkingDate, m.NikkeiID, m.RomuId"),
        {start, end, prefilterLimit(), start, end});
    while (nextRow(q)) {
        if (!exceedsDayLimit(readDouble(q.value(5))))
            continue;
        onEntry({readDate(q.value(0)), readText(q.value(1)), readText(q.value(2)), readText(q.value(3)),
                 readDouble(q.value(4)), q.value(6).toInt()});
    }
}

}  // namespace

QString ownCompanyName()
{
    return QStringLiteral("自社");
}

void searchDuplicateLabour(const QSqlDatabase &db, const QDate &start, const QDate &end,
                           const std::function<void(const DuplicateEntry &)> &onEntry)
{
    ownCompanyRows(db, start, end, onEntry);
    subcontractedRows(db, start, end, onEntry);
}

std::vector<DuplicateEntry> findDuplicateLabour(const QSqlDatabase &db, const QDate &start,
                                                const QDate &end)
{
    std::vector<DuplicateEntry> entries;
    searchDuplicateLabour(db, start, end,
                          [&entries](const DuplicateEntry &e) { entries.push_back(e); });
    return entries;
}
