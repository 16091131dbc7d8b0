#pragma once
// The summaries' printed form: the work-type list's PDF and XLSX files and the labour summary's
// pages, laid out from the same tables the windows show.

#include "common/text_table.h"

#include <QDate>
#include <QString>
#include <functional>

// Progress of a long output: pages or rows done of the total. Returning false cancels.
using OutputProgress = std::function<bool(int done, int total)>;

struct ExportResult {
    bool ok = false;
    bool cancelled = false;  // the user cancelled; nothing was written
    QString error;           // why the file could not be written
};

// The work-type list as exported: the project's title on the first page, the table as a cross-tab
// of framed cells (title row and trailing empty rows included), the print date on every page.
struct WorkTypeReport {
    QString projectTitle;  // koujiName
    TextTable table;
    QDate printDate;
};

// Writes the list as a PDF or XLSX file at `path`. The file appears whole or not at all.
ExportResult writeWorkTypePdf(const WorkTypeReport &report, const QString &path, const OutputProgress &progress = {});
ExportResult writeWorkTypeXlsx(const WorkTypeReport &report, const QString &path, const OutputProgress &progress = {});

// Opens an exported file with the desktop's application for it. Tests replace the opener.
void openExportedFile(const QString &path);
void setExportedFileOpener(std::function<void(const QString &)> opener);
