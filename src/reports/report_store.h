#pragma once
// Daily report header rows (T_ConstructionSitelog): insert, read, update, list, count, delete.
// Routines that write more than one row (a report with its search index row) guard their steps
// with a transaction that nests into the caller's when there is one.

#include "reports/report.h"

#include <QDate>
#include <QDateTime>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <QTime>
#include <QVector>
#include <optional>

// Adds one report row with the report's values and returns the NikkeiID the database assigned
// (the report's own NikkeiID is ignored). Times keep only hours and minutes. The report and its
// search index row are written whole or not at all. Throws DbError.
int NikkeiInsert(const QSqlDatabase &db, const Report &report);

// The first report of a project (firstReport values), dated `now`'s day. Returns its id. Throws DbError.
int insertFirstReport(const QSqlDatabase &db, const QString &projectNumber, const QDateTime &now);

// Whether the project a report would belong to is registered. Throws DbError.
bool projectOfReportsExists(const QSqlDatabase &db, const QString &projectNumber);

// The report with this id, or nothing when there is none. Throws DbError.
std::optional<Report> readReport(const QSqlDatabase &db, int nikkeiId);

// Writes every value of the report onto the row with its NikkeiID (times in hours and minutes).
// True when that row was found and written, false when no row has the id. Throws DbError.
bool updateReport(const QSqlDatabase &db, const Report &report);

// ---- The report list and deleting reports ----

// Orders of the report list, by the index of the "並び順" choice. Both put the newest day first.
enum ReportSortOrder : int {
    SortByDate = 0,    // "日付順": WorkingDate descending, then Kousyu descending
    SortByKousyu = 1,  // "工種順": Kousyu descending, then WorkingDate descending
};

// The names of the 18 columns of a report-list row, in ReportColumn order.
const QStringList &reportListColumns();

// Every report of a project in the given order (ties last by NikkeiID, so the order is stable).
// Throws DbError.
QVector<Report> selectReports(const QSqlDatabase &db, const QString &projectNumber, int sortOrder);

// Whether a report row with this id exists. Throws DbError.
bool reportExists(const QSqlDatabase &db, int nikkeiId);

// Deletes a report, its rows in the four detail tables and its photos as one unit of work (its own
// transaction, or a step of the caller's): either all of it is gone or, on failure, nothing is.
// Throws DbError naming the table that failed.
void deleteReportWithDetails(const QSqlDatabase &db, int nikkeiId);
