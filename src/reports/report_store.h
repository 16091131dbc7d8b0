#pragma once
// Daily report header rows (T_ConstructionSitelog): insert, list, count, delete.

#include "reports/row_presence.h"

#include <QDate>
#include <QDateTime>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <QTime>
#include <QVariantList>
#include <QVector>

class Prompter;

// Adds one report row; the database assigns NikkeiID. The working date and planned date keep
// only their date, the four times only hours and minutes. OverWorkingFlg is written as 0.
// Runs in its own transaction; throws DbError (nothing written) on failure.
void NikkeiInsert(const QSqlDatabase &db, const QString &ExecutionManagementNumber,
                  const QDateTime &WorkingDate, const QString &InputMan, const QString &Weather,
                  int Suryou, const QString &Tani, const QString &WorkDetail,
                  const QDateTime &WorkingStart, const QDateTime &WorkingEnd,
                  const QDateTime &OverWorkingStart, const QDateTime &OverWorkingEnd,
                  const QDateTime &WorkingPlanDate, const QString &Kousyu, const QString &Syubetu,
                  const QString &Saibetu, const QString &NextWorkSchedule);

// The first report of a project: dated `now`, planned the day after, 8:00 to 17:00, overtime
// 17:00 to 17:00, quantity 0, every text empty. Throws DbError.
void insertFirstReport(const QSqlDatabase &db, const QString &projectNumber, const QDateTime &now);

// ---- The report list and deleting reports ----

// Orders of the report list, by the index of the "並び順" choice. Both put the newest day first.
enum ReportSortOrder : int {
    SortByDate = 0,    // "日付順": WorkingDate descending, then Kousyu descending
    SortByKousyu = 1,  // "工種順": Kousyu descending, then WorkingDate descending
};

// The 18 columns of a report-list row, in order: NikkeiID, ExecutionManagementNumber, WorkingDate,
// InputMan, Weather, Suryou, Tani, WorkDetail, WorkingStart, WorkingEnd, OverWorkingFlg,
// OverWorkingStart, OverWorkingEnd, Kousyu, Syubetu, Saibetu, NextWorkSchedule, WorkingPlanDate.
const QStringList &reportListColumns();

// Every report of a project in the given order (ties last by NikkeiID, so the order is stable).
// Values are typed: ids and the flag int, Suryou double, dates QDate, times QTime, texts QString.
// Throws DbError.
QVector<QVariantList> selectReports(const QSqlDatabase &db, const QString &projectNumber, int sortOrder);

// Whether a report row with this id exists. Throws DbError.
bool reportExists(const QSqlDatabase &db, int nikkeiId);

// Deletes the report row alone (its detail rows stay), in its own transaction. Throws DbError.
void deleteReportRow(const QSqlDatabase &db, int nikkeiId);

// Deletes a report and its rows in the four detail tables in one transaction: either all of it is
// gone or, on failure, nothing is. Throws DbError naming the table that failed.
void deleteReportWithDetails(const QSqlDatabase &db, int nikkeiId);

// Reporting form of reportExists for an id given as decimal text. A database error shows
// "無効な状態　データベース接続が無効です。" + "\n" and gives Failed; a text that is no number is Absent.
RowPresence NikkeiDeleteCount(const QSqlDatabase &db, Prompter &prompter, const QString &NikkeiID);
