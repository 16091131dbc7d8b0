#pragma once
// Daily report header rows (T_ConstructionSitelog): insert, list, count, delete.

#include <QDate>
#include <QDateTime>
#include <QSqlDatabase>
#include <QString>
#include <QTime>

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
