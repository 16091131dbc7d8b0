#pragma once
// The labour duplicate list on paper and in files: the same page pieces as the summaries (a table
// of texts as framed cells, the page number below), as a preview to print, a PDF or an XLSX file.

#include "common/text_table.h"
#include "printing/layout.h"

#include <QDate>
#include <QString>

struct DuplicateReport {
    QDate start;  // the period searched
    QDate end;
    TextTable table;  // the list as the window shows it (in the order it shows)
    QDate printDate;  // "印刷日　yyyy/MM/dd" on the first page
};

// The list's title: "労務重複データ".
QString duplicateListTitle();
// The period line: "期間　yyyy/MM/dd～yyyy/MM/dd".
QString duplicatePeriodText(const QDate &start, const QDate &end);

// A4 portrait, 10 mm margins: the title and period on the first page, the print date inside the
// right margin, the list with its title row on every page, "page/total" below.
printing::ReportLayout duplicateLayout(const DuplicateReport &report);

// The file name offered for an export (without its extension): "労務重複データ".
QString duplicateFileName();

// Write the list as a PDF or XLSX file at `path`; the file appears whole or not at all. False with a
// sentence for the user in `error` when it could not be written.
bool writeDuplicatePdf(const DuplicateReport &report, const QString &path, QString *error);
bool writeDuplicateXlsx(const DuplicateReport &report, const QString &path, QString *error);
