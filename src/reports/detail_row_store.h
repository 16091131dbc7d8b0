#pragma once
// The detail rows of a report in the four detail tables (own-company labour, subcontracted labour,
// qualified persons, heavy machinery): whether a report has rows in a table, and deleting them.
// All four families work the same way on different tables, so one routine serves them all, driven
// by the family table (detail_families.h); the named entry points (MRKDeleteCount, MRKDelete, ...)
// are thin wrappers kept for the callers (report list, editor, save).
//
// Rows are selected and deleted by NikkeiID alone, whatever project they carry. None of these
// routines starts a transaction: inside a save they run in the save's transaction.

#include "reports/detail_families.h"
#include "reports/row_presence.h"

#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <QVector>

class Prompter;

// Plain store routines: throw DbError on failure.
bool detailRowsExist(const QSqlDatabase &db, DetailFamily family, int nikkeiId);
void deleteDetailRows(const QSqlDatabase &db, DetailFamily family, int nikkeiId);

// Reporting routines, taking the report id as decimal text (a text that is no number names no
// report: Absent / nothing deleted). A database error is shown through the prompter:
// count: "無効な状態　データベース接続が無効です。" + "\n" (no row is current after a failed query),
//        result Failed;
// delete: "無効な状態　データベース接続が無効です。", result false (nothing deleted).
RowPresence detailDeleteCount(const QSqlDatabase &db, Prompter &prompter, DetailFamily family,
                              const QString &NikkeiID);
bool detailDelete(const QSqlDatabase &db, Prompter &prompter, DetailFamily family,
                  const QString &NikkeiID);

RowPresence MRKDeleteCount(const QSqlDatabase &db, Prompter &prompter, const QString &NikkeiID);
bool MRKDelete(const QSqlDatabase &db, Prompter &prompter, const QString &NikkeiID);
RowPresence OutsourcingDeleteCount(const QSqlDatabase &db, Prompter &prompter, const QString &NikkeiID);
bool OutsourcingDelete(const QSqlDatabase &db, Prompter &prompter, const QString &NikkeiID);
RowPresence ExistsQualificationDeleteCount(const QSqlDatabase &db, Prompter &prompter,
                                           const QString &NikkeiID);
bool ExistsQualificationDelete(const QSqlDatabase &db, Prompter &prompter, const QString &NikkeiID);
RowPresence UsingHeavyMachineDeleteCount(const QSqlDatabase &db, Prompter &prompter,
                                         const QString &NikkeiID);
bool UsingHeavyMachineDelete(const QSqlDatabase &db, Prompter &prompter, const QString &NikkeiID);
