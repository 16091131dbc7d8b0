#pragma once
// The labour duplicate check: workers booked for more than a normal day's regular hours.
//
// For every worker and day of a period the regular hours (NormalTime) of all the worker's labour
// rows are added up across all projects and reports. A day total that counts as more than 8
// hours (taken as a whole number, halves going to the even neighbour) is listed with the single
// rows behind it. Own-company labour (T_MrkLaborer) is totalled per worker and day,
// subcontracted labour (T_OutsourcingLaborer) per vendor, worker and day; the two tables are
// never added together. Overtime and late-night hours never count.

#include "labour_check/day_limit.h"

#include <QDate>
#include <QSqlDatabase>
#include <QString>
#include <functional>
#include <vector>

// One listed labour row.
struct DuplicateEntry {
    QDate date;        // WorkingDate
    QString project;   // ExecutionManagementNumber
    QString company;   // "自社" for own-company labour, else the VendorName
    QString laborer;   // Laborer
    double hours = 0;  // NormalTime
    int nikkeiId = 0;  // the report the row belongs to (NikkeiID), to open it from the list

    // Entries list the same when what the list shows agrees; the report id is where the row lives.
    bool operator==(const DuplicateEntry &o) const
    {
        return date == o.date && project == o.project && company == o.company && laborer == o.laborer
               && hours == o.hours;
    }
};

// The company text of own-company rows.
QString ownCompanyName();  // "自社"

// The day limit and the decision on a day total are the shared rule of labour_check/day_limit.h,
// which the warning while a report is entered uses too.

// Runs the search over the period `start`..`end` (both days included) and hands every entry to
// `onEntry` as soon as it is read, in display order: all own-company entries first, then all
// subcontracted ones; within each, group by group (own company by worker and day, subcontracted
// by vendor, worker and day), and within a group by report and the row's place in it. One
// statement per table, read row by row. Throws DbError; the entries handed over until then stay
// with the caller.
void searchDuplicateLabour(const QSqlDatabase &db, const QDate &start, const QDate &end,
                           const std::function<void(const DuplicateEntry &)> &onEntry);

// The same search collected into a list.
std::vector<DuplicateEntry> findDuplicateLabour(const QSqlDatabase &db, const QDate &start,
                                                const QDate &end);
