#pragma once
// A sample template for the attendance sheet (出面表), made by the program, so that a new user can
// try 出面出力 before drawing a form of their own. It holds what the output relies on: a sheet
// "Sheet1" with the title row, the day row (row 2, columns C..AG, filled by the output), a
// weekday label under every day (row 3) and six empty blocks of five rows from row 4 (name in
// column A, the kinds of hours named in column B, the month's totals in AH). A second sheet
// "使い方" says how the form is used and what a form of one's own must keep.

#include <QString>

// The file name the program gives its template ("出面表ひな形.xlsx").
QString attendanceTemplateFileName();

// Writes the template to `path`, which must not exist yet: the workbook is built aside and put
// under its name at the end, so no half-written file is left and nothing is overwritten. False,
// with a sentence for the user in `error`, when it could not be written.
bool writeSampleAttendanceTemplate(const QString &path, QString *error);

// The folder to offer first when a template is chosen: the database file's folder when the
// program's template lies there (--demo-db and the installed program's first start leave one),
// else the folder of the template installed with the program, else an empty text.
QString sampleTemplateFolder(const QString &databasePath);
