#pragma once
// A table of texts written as an .xlsx workbook: optional title lines above, then the title row and
// the data rows as framed cells, in the table's column alignments. The file is written beside its
// final name and renamed at the end, so a failure never leaves a half-written file under that name.

#include "common/text_table.h"

#include <QSet>
#include <QString>
#include <QStringList>
#include <QVector>

namespace printing {

struct XlsxOptions {
    QString sheetName = QStringLiteral("Sheet1");
    QStringList titleLines;                   // one unframed line per row above the table
    QString fontName = QStringLiteral("IPAexGothic");
    double fontSize = 11;
    QVector<double> columnWidths;             // in characters; empty: fitted to the texts
    QSet<int> numericColumns;                 // data cells written as numbers when they read as one
    QString numberFormat = QStringLiteral("#,##0.00");  // how those numbers show ("General": as typed, 4.3)
    QSet<int> dateColumns;                              // data cells "yyyy/MM/dd" written as dates, shown so
};

// Returns false and sets `error` (a sentence for the user) when the file could not be written.
bool writeXlsx(const QString &path, const TextTable &table, const XlsxOptions &options, QString *error);

}  // namespace printing
