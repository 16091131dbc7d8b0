#pragma once
// Spreadsheet text on the clipboard: cells separated by tabs, rows ended by line breaks, as
// spreadsheet programs, mail and editors exchange a block of cells.

#include <QString>
#include <QStringList>
#include <QVector>

// The rows of a block as spreadsheets write it: rows end with CR LF, LF or a lone CR; a final line
// break starts no further row; a cell that begins with a double quote is quoted and may hold tabs,
// line breaks and doubled quotes (one quote each). Empty text gives no rows.
QVector<QStringList> parseSpreadsheetText(const QString &text);

// The same block written for a spreadsheet: tabs between cells, CR LF after every row, a cell with
// a tab, a line break or a leading double quote in double quotes (its quotes doubled).
QString spreadsheetText(const QVector<QStringList> &rows);

// A number or time typed with the input method on (full-width digits, colon, point, minus) in
// the plain form: "０８：３０" gives "08:30". Other characters stay.
QString halfWidthNumberText(const QString &text);
