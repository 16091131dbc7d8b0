#pragma once
// A table of texts as a window shows it and an output prints or exports it: one title row and data
// rows, every cell already formatted. Stores produce it; the grids, the printouts and the PDF/XLSX
// writers read the same value, so what is printed is what was shown.

#include <QString>
#include <QStringList>
#include <QVector>

struct TextTable {
    enum class Align { Left, Center, Right };

    QStringList titles;           // the title row; its size is the column count
    QVector<QStringList> rows;    // data rows, each with titles.size() cells
    QVector<Align> alignments;    // per column; empty means every column left-aligned

    int columnCount() const { return int(titles.size()); }
    int rowCount() const { return int(rows.size()); }
    Align alignment(int col) const { return col < alignments.size() ? alignments[col] : Align::Left; }
};
