#include "spreadsheet/duplicate_store.h"

#include "db/db.h"
#include "common/number_text.h"

#include <QSqlQuery>
#include <cmath>

namespace {

struct OwnGroup {
    QString laborer;
    QDate date;
};

struct VendorGroup {
    QString vendor;
    QString laborer;
    QDate date;
};

// Own-company day totals per worker and day. The groups are read to the end before their rows
// are fetched, so no two statements are open on the connection at the same time.
std::vector<OwnGroup> ownCompanyGroupsOverLimit(const QSqlDatabase &db, const QDate &start,
                                                const QDate &end)
{
    QSqlQuery q = runQuery(db,
                           QStringLiteral("SELECT Laborer, WorkingDate, SUM(NormalTime) AS NSUM "
                                          "FROM T_MrkLaborer "
                                          "WHERE WorkingDate BETWEEN ? AND ? "
                                          "GROUP BY Laborer, WorkingDate"),
                           {start, end});
    std::vector<OwnGroup> groups;
    while (q.next()) {
        if (exceedsDayLimit(readDouble(q.value(2))))
            groups.push_back({readText(q.value(0)), readDate(q.value(1))});
    }
    return groups;
}

void ownCompanyRows(const QSqlDatabase &db, const OwnGroup &group,
                    const std::function<void(const DuplicateEntry &)> &onEntry)
{
    QSqlQuery q = runQuery(db,
                           QStringLiteral("SELECT WorkingDate, ExecutionManagementNumber, Laborer, "
                                          "NormalTime "
                                          "FROM T_MrkLaborer "
                                          "WHERE WorkingDate = ? AND Laborer = ?"),
                           {group.date, group.laborer});
    while (q.next()) {
        onEntry({readDate(q.value(0)), readText(q.value(1)), ownCompanyName(),
                 readText(q.value(2)), readDouble(q.value(3))});
    }
}

// Subcontracted day totals per vendor, worker and day.
std::vector<VendorGroup> subcontractedGroupsOverLimit(const QSqlDatabase &db, const QDate &start,
                                                      const QDate &end)
{
    QSqlQuery q = runQuery(db,
                           QStringLiteral("SELECT VendorName, Laborer, WorkingDate, "
                                          "SUM(NormalTime) AS NSUM "
                                          "FROM T_OutsourcingLaborer "
                                          "WHERE WorkingDate BETWEEN ? AND ? "
                                          "GROUP BY VendorName, Laborer, WorkingDate"),
                           {start, end});
    std::vector<VendorGroup> groups;
    while (q.next()) {
        if (exceedsDayLimit(readDouble(q.value(3))))
            groups.push_back({readText(q.value(0)), readText(q.value(1)), readDate(q.value(2))});
    }
    return groups;
}

void subcontractedRows(const QSqlDatabase &db, const VendorGroup &group,
                       const std::function<void(const DuplicateEntry &)> &onEntry)
{
    QSqlQuery q = runQuery(db,
                           QStringLiteral("SELECT WorkingDate, ExecutionManagementNumber, VendorName, "
                                          "Laborer, NormalTime "
                                          "FROM T_OutsourcingLaborer "
                                          "WHERE WorkingDate = ? AND VendorName = ? AND Laborer = ?"),
                           {group.date, group.vendor, group.laborer});
    while (q.next()) {
        onEntry({readDate(q.value(0)), readText(q.value(1)), readText(q.value(2)),
                 readText(q.value(3)), readDouble(q.value(4))});
    }
}

}  // namespace

QString ownCompanyName()
{
    return QStringLiteral("自社");
}

bool exceedsDayLimit(double dayTotal)
{
    // Hours carry a few decimals at most, but their sum in binary floating point can land a hair
    // beside the true value: 7.9 + 0.3 + 0.3 gives 8.500000000000002, which would count as 9.
    // The total is settled to millionths first, so a day of exactly 8.5 hours always counts as 8.
    const double settled = std::round(dayTotal * 1e6) / 1e6;
    return roundHalfEven(settled) > DuplicateHourLimit;
}

void searchDuplicateLabour(const QSqlDatabase &db, const QDate &start, const QDate &end,
                           const std::function<void(const DuplicateEntry &)> &onEntry)
{
    for (const OwnGroup &group : ownCompanyGroupsOverLimit(db, start, end))
        ownCompanyRows(db, group, onEntry);
    for (const VendorGroup &group : subcontractedGroupsOverLimit(db, start, end))
        subcontractedRows(db, group, onEntry);
}

std::vector<DuplicateEntry> findDuplicateLabour(const QSqlDatabase &db, const QDate &start,
                                                const QDate &end)
{
    std::vector<DuplicateEntry> entries;
    searchDuplicateLabour(db, start, end,
                          [&entries](const DuplicateEntry &e) { entries.push_back(e); });
    return entries;
}
