#pragma once
// A table of texts (title row and data rows) laid out as framed cells for the layout engine: columns
// as wide as their widest text, rows breaking across pages with the title row again at the top of
// each page, and columns that do not fit across the page continued on pages of their own.

#include "common/text_table.h"
#include "printing/layout.h"

#include <optional>

namespace printing {

struct CrossTabStyle {
    CellFont font{Face::Gothic, 11, false};
    double rowHeight = 6;         // millimetres per row
    double maxColumnWidth = 132;  // a column is never wider
    double minColumnWidth = 6;
    std::optional<HAlign> titleAlign;  // alignment of the title row; unset: each column's own
    bool wrap = false;
};

// Column widths in millimetres: the widest text of each column (title included) with the cell's gaps.
QVector<double> crossTabColumnWidths(const TextTable &table, const CrossTabStyle &style);

// The table as lists for a ReportLayout: one list per group of columns that fits into `bandWidth`;
// every list repeats the title row on each page; lists after the first start on a new page.
QVector<ListSection> crossTabSections(const TextTable &table, const CrossTabStyle &style, double bandWidth,
                                      double left = 0);

}  // namespace printing
