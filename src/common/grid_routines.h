#pragma once
// Editing helpers of the string grids: insert and delete rows, fit column widths, clear, and copy
// to and paste from the clipboard as tab-separated text (cells ended by a tab, rows by CR LF, as
// spreadsheet programs exchange them). Row 0 is the title row; data rows start at 1.

#include <QList>

class TStrColGrid;

// Inserts InsCount empty rows at row InsAt; the rows from InsAt on move down. Nothing happens when
// InsCount < 1 or InsAt < 0. The title row never moves: InsAt 0 inserts at row 1, and an InsAt
// beyond the last row inserts at the end.
void insRows(TStrColGrid *theGrid, int InsAt, int InsCount);

// Deletes rows DelFrom..DelTo (in either order, clamped to the data rows). The grid always keeps
// one data row: deleting every data row leaves the title and one empty row.
void DelRows(TStrColGrid *theGrid, int DelFrom, int DelTo);

// Sets every column to the widest of DefaultColWidth and its texts (title row included) measured
// with the grid's font plus 10 pixels, then hides (width 0) the columns in `hiddenColumns` (the
// bookkeeping columns the grid's owner never shows).
void AutoSizeColumnSG(TStrColGrid *SG, int DefaultColWidth, const QList<int> &hiddenColumns = {});

// Empties every data cell and sets its font colour to the window text colour; the title row and
// the row count stay.
void SGAllClear(TStrColGrid *SG);

// Puts the selected cells on the clipboard as tab-separated text, every row ended by CR LF.
void SGCopy(TStrColGrid *SG);

// Writes the clipboard's tab-separated text into the grid from cell (Col, Row) on. Each line break
// (CR LF, or a lone CR or LF) moves the grid's current row down one, adding a row when it is on the
// last row. Text beyond the
// last column is dropped, and text after the last line break is not written. The columns are then
// fitted (AutoSizeColumnSG with 100 and `hiddenColumns`).
void PasteFromClipboardToStringGrid(TStrColGrid *SGrid, int Col, int Row, const QList<int> &hiddenColumns = {});
