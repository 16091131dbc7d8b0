#pragma once
// The monthly attendance sheet (出面表): a copy of the template's "Sheet1" filled with one block
// of five rows per chosen person or group and one column per day of the month.
//
// Blocks start at row 4 and are five rows apart: the name in column A; normal, overtime,
// late-night hours and their total in the first four rows of the day columns C..AG; the month's
// totals as formulas in column AH. The template provides five blocks; from the sixth on, the
// block being filled is copied below itself first, so a spare block is always left.

#include "spreadsheet/workbook.h"

#include <QDate>
#include <QSqlDatabase>
#include <QString>
#include <functional>
#include <vector>

// One node of the chooser's tree, in tree order.
struct AttendanceNode {
    QString text;
    bool ticked = false;
};

struct AttendanceRequest {
    QString projectNumber;  // every query is restricted to this project
    QString projectTitle;   // shown in A1
    QDate firstDay;         // first day of the month
    std::vector<AttendanceNode> nodes;
};

// Reports progress as (done, total); returning false cancels.
using AttendanceProgress = std::function<bool(int done, int total)>;
// Told each time a query fails (the window tells the user); the day it was for is left as it is.
using AttendanceReadFailed = std::function<void()>;

// Palette colours of the coloured blocks.
constexpr int OwnLabourColour = 35;
constexpr int SubcontractedLabourColour = 34;
constexpr int SubcontractorColour = 19;

// The template's sheet that is copied and filled.
QString attendanceTemplateSheet();  // "Sheet1"

// Fills a copy of "Sheet1" of `book`. A database error of one query is told to `readFailed` and
// that day is left as it is. Returns false when cancelled.
// Throws WorkbookError when the template cannot be filled.
bool fillAttendanceSheet(Workbook &book, const QSqlDatabase &db, const AttendanceRequest &request,
                         const AttendanceReadFailed &readFailed, const AttendanceProgress &progress);

// The name of the filled workbook beside the template: "<template>_出面表_2024年06月.xlsx", with
// " (2)", " (3)" ... added when that file exists already.
QString attendanceOutputPath(const QString &templatePath, const QDate &firstDay);

// Opens the template, fills the sheet and saves the workbook as a new file beside the template.
// Returns the file written, or an empty text when cancelled (nothing is written then).
// `cleanedCells` gets the cells whose text was written without characters a workbook cannot hold
// (a control character pasted into a name). Throws WorkbookError.
QString writeAttendanceWorkbook(const QString &templatePath, const QSqlDatabase &db,
                                const AttendanceRequest &request, const AttendanceReadFailed &readFailed,
                                const AttendanceProgress &progress, QStringList *cleanedCells = nullptr);
