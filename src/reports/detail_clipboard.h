#pragma once
// Copy and paste in the detail lists, as people expect it from a spreadsheet.
//
// Copy puts two forms on the clipboard: the shown columns of the selected rows as spreadsheet text
// (what a spreadsheet, mail or another program receives), and the program's own full rows,
// bookkeeping columns included, under the program's own MIME type (what a paste into a list of the
// program takes, so a copied row keeps everything).
//
// Paste takes the program's own rows whole when they are rows of the same list; otherwise it reads
// spreadsheet text and fills the shown columns from the current shown column rightwards, row by row
// from the current row, adding rows as needed (the hidden columns are filled by the save). Every
// value is checked against its column (hours a number from 0 to 24, a row's hours at most 24
// together, times h:mm or hh:mm) before anything changes: one bad cell refuses the whole paste with
// a message naming its row, column and value, and the list stays as it was.

#include "reports/entry_progress.h"

#include <QString>
#include <QStringList>
#include <QVector>

class Prompter;
class TStrColGrid;

// The MIME type of the program's own rows.
QString detailRowsMimeType();

// "コピー(&C)" / Ctrl+C: the selected rows in both forms.
void copyDetailRows(const TStrColGrid *grid);

// The shown columns of a detail grid in their shown order.
QList<int> shownDetailColumns(const TStrColGrid *grid);

// "貼り付け(&P)" / Ctrl+V. False when nothing was pasted (empty clipboard, a refused value after
// its message, or cancelled). `progress` hears how far the check is on a large paste; its false
// cancels (the list stays as it was). Without one, a progress window with 中止 appears when the
// paste takes more than a moment.
bool pasteIntoDetailGrid(TStrColGrid *grid, Prompter &prompter, const StepProgress &progress = {});
