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
#include <stdexcept>

// A cell that cannot be stored as its column's kind (a time cell that is no time of day).
class DetailValueError : public std::runtime_error {
public:
    explicit DetailValueError(const QString &text) : std::runtime_error(text.toStdString()), m_text(text) {}
    QString text() const { return m_text; }

private:
    QString m_text;
};

// The user cancelled a long save; nothing was stored (the caller's transaction rolls back).
struct SaveCancelled {};
// Told after every further `rows` rows written; false cancels (SaveCancelled is thrown).
using RowProgress = std::function<bool(int rows)>;

// Writes `rows` (grid texts) as the report's rows of the family: the report id, project number
// and date given here (not those of the cells), RomuId 1, 2, 3 ... in the order given, texts as
// they stand, hours read from their text and stored as the family stores hours, times of day read
// from "H:mm" (an empty cell stores none). Throws DbError, or DetailValueError for a row that
// detailRowFault refuses (hours that cannot be, a time cell that is no time): the caller's
// transaction then rolls back.
void insertDetailRows(const QSqlDatabase &db, DetailFamily family, const QString &projectNumber, int nikkeiId,
                      const QDate &workingDate, const QVector<QStringList> &rows,
                      const RowProgress &progress = {});

// The report's rows of the family in RomuId order as grid texts: ids as numbers, the date
// "yyyy/MM/dd", hours "#,0.00", times "HH:mm" (empty when none). With `projectNumber` only the rows
// that carry that project. Throws DbError.
QVector<QStringList> selectDetailRows(const QSqlDatabase &db, DetailFamily family, int nikkeiId,
                                      const std::optional<QString> &projectNumber = std::nullopt);

// A time cell read as a time of day ("8:00", "08:00", "08:00:00"); invalid when it is none.
QTime timeOfCell(const QString &text);
