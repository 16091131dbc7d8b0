#pragma once
// The detail rows of a report in the four detail tables (own-company labour, subcontracted labour,
// qualified persons, heavy machinery): whether a report has rows in a table, and deleting them.
// All four families work the same way on different tables, so one routine serves them all, driven
// by the family table (detail_families.h).
//
// Rows are selected and deleted by NikkeiID alone, whatever project they carry. None of these
// routines starts a transaction: inside a save they run in the save's transaction.

#include "reports/detail_families.h"

#include <QSqlDatabase>

// Throw DbError on failure.
bool detailRowsExist(const QSqlDatabase &db, DetailFamily family, int nikkeiId);
void deleteDetailRows(const QSqlDatabase &db, DetailFamily family, int nikkeiId);
