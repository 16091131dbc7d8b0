#pragma once
// The summaries' printed form: the work-type list's pages, PDF and XLSX files and the labour
// summary's pages, laid out by the page layout engine from the same tables the windows show.
// Each table prints as a cross-tab of framed cells with the title row on top.

#include "common/text_table.h"
#include "printing/layout.h"

#include <QDate>
#include <QString>
#include <functional>

// ---- Work-type quantity list

struct WorkTypeReport {
    QString projectTitle;  // on the first page, above the page header
    TextTable table;
    QDate printDate;       // "印刷日　yyyy/MM/dd" on every page
    QDate closingDate = {};  // "出力締切月　yyyy年M月" beside the title on every page (when valid)
};

// A4 portrait, 10 mm margins; the cells 35.2 × 5.8 mm, right-aligned, 9 pt.
printing::ReportLayout workTypeLayout(const WorkTypeReport &report);

// The PDF's document title.
QString workTypeDocumentTitle();  // "実工数量印刷"
// The file name offered for an export (without its extension).
QString workTypeFileName();       // "工種別一覧"

// Write the list as a PDF or XLSX file at `path`; the file appears whole or not at all. False with
// a sentence for the user in `error` when it could not be written.
bool writeWorkTypePdf(const WorkTypeReport &report, const QString &path, QString *error);
bool writeWorkTypeXlsx(const WorkTypeReport &report, const QString &path, QString *error);

// ---- Own-company labour hours

struct LabourReport {
    QString printKikan;  // the period line of the page header
    TextTable table;
    QDate printDate;     // "印刷日　yyyy/MM/dd" on the first page
};

// A4 portrait, 10 mm margins; columns as wide as their widest text (at most 132 mm), 11 pt. The
// table's trailing empty rows (the grid's rows left from a longer run) do not print.
printing::ReportLayout labourLayout(const LabourReport &report);

// ---- Exported files

// Opens an exported file with the desktop's application for it; false when none could open it.
// Tests replace the opener.
bool openExportedFile(const QString &path);
void setExportedFileOpener(std::function<bool(const QString &)> opener);
