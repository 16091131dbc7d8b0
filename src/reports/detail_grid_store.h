#pragma once
// Reading and writing a report's detail rows as the editor's grids hold them: one row of texts per
// entry, column i of a row being column i of the family's description (detail_families.h). One
// routine per direction serves all four families.
//
// None of these routines starts a transaction: a save runs them inside its own.

#include "reports/detail_families.h"

#include <QDate>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <QVector>
#include <functional>
#include <optional>

// Told after every further `rows` rows written; false cancels the writing.
using RowProgress = std::function<bool(int rows)>;

// Writes `rows` (grid texts) as the report's rows of the family: the report id, project number
// and date given here (not those of the cells), RomuId 1, 2, 3 ... in the order given, texts as
// they stand, hours read from their text and stored as the family stores hours, times of day read
// from "H:mm" (an empty cell stores none). False when `progress` cancelled: the rows up to there
// are written and the caller's transaction must roll back. A row that detailRowFault refuses (hours
// that cannot be, a time cell that is no time) is never stored: DbError with the fault's text (the
// caller checks the rows first, see detailFault). Throws DbError.
bool insertDetailRows(const QSqlDatabase &db, DetailFamily family, const QString &projectNumber, int nikkeiId,
                      const QDate &workingDate, const QVector<QStringList> &rows,
                      const RowProgress &progress = {});

// The report's rows of the family in RomuId order as grid texts: ids as numbers, the date
// "yyyy/MM/dd", hours "#,0.00", times "HH:mm" (empty when none). With `projectNumber` only the rows
// that carry that project. Throws DbError.
QVector<QStringList> selectDetailRows(const QSqlDatabase &db, DetailFamily family, int nikkeiId,
                                      const std::optional<QString> &projectNumber = std::nullopt);

// A time cell read as a time of day ("8:00", "08:00", "08:00:00"); invalid when it is none.
QTime timeOfCell(const QString &text);
