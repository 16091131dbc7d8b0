#pragma once
// What the warning at entry reads: a worker's stored hours of a day in the reports other than the
// one being entered. It always asks the database (a colleague's report saved a moment ago on
// another PC counts), one query on the index by day and worker (and vendor).

#include "labour_check/day_limit.h"
#include "reports/detail_families.h"

#include <QDate>
#include <QSqlDatabase>
#include <QStringList>
#include <QVector>
#include <vector>

// The worker's stored regular hours of `day`, per report, in every report but `exceptReport` (the
// one being entered, whose stored rows the screen replaces; 0 excludes none), ordered by project
// and report. Throws DbError.
std::vector<DayBooking> bookingsElsewhere(const QSqlDatabase &db, const LabourWorker &worker, const QDate &day,
                                          int exceptReport);

// The most workers of one kind that bookingsElsewhereOfEach looks up one by one (in one statement);
// a longer list has the day's bookings of that kind read at once and matched by worker.
constexpr int WorkersLookedUpOneByOne = 500;

// bookingsElsewhere of each worker of the list, in its order, read with one statement per kind of
// labour. Throws DbError.
std::vector<std::vector<DayBooking>> bookingsElsewhereOfEach(const QSqlDatabase &db,
                                                             const std::vector<LabourWorker> &workers,
                                                             const QDate &day, int exceptReport);

// The labour rows of a detail list as an editor grid holds them (texts; see detail_grid_store.h),
// their hours read and rounded as the save stores them. Lists other than the two labour lists
// have none.
std::vector<ReportLabourRow> reportLabourRows(DetailFamily family, const QVector<QStringList> &gridRows);

// The workers of report `reportId` whose day goes over the limit once the report is saved with
// `rows` on `day`. Throws DbError.
std::vector<WorkerDay> workersOverLimit(const QSqlDatabase &db, const QDate &day, int reportId,
                                        const std::vector<ReportLabourRow> &rows);
