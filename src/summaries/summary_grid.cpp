/*
 * Copies a SummaryTable into a TStrColGrid. The grid takes the table's size, titles and texts, and
 * then each column's cell looks become range parameters, one for each run of neighbouring rows
 * with the same look.
 */
#include "summaries/summary_grid.h"

#include "common/str_col_grid.h"
#include "summaries/summary_table.h"

namespace {

// Left and any other value map to left justification.
TAlignment gridAlignment(TextTable::Align a)
{
    switch (a) {
    case TextTable::Align::Center:
        return taCenter;
    case TextTable::Align::Right:
        return taRightJustify;
    case TextTable::Align::Left:
        break;
    }
    return taLeftJustify;
}

// One parameter for the cells col..colMax × row..rowMax.
void addParam(TStrColGrid *grid, int col, int colMax, int row, int rowMax, const CellStyle &style)
{
    TSCGCellParam *p = grid->CellParams.Add();
    p->setCol(col);
    p->setRow(row);
    p->setColMax(colMax);
    p->setRowMax(rowMax);
    p->setRangeEnabled(true);
    p->setAlignment(gridAlignment(style.align));
    // An invalid colour leaves the grid's own colour, since the parameter is only enabled for a
    // valid one.
    if (style.fontColor.isValid()) {
        p->setFontColor(style.fontColor);
        p->setFontColorEnabled(true);
    }
    if (style.brushColor.isValid()) {
        p->setBrush(QBrush(style.brushColor, Qt::SolidPattern));
        p->setBrushEnabled(true);
    }
}

}  // namespace

void showSummary(TStrColGrid *grid, const SummaryTable &summary)
{
    const TextTable &t = summary.table;
    const int cols = t.columnCount();
    grid->ClearAllCellParams();
    grid->setColCount(cols);
    grid->setRowCount(t.rowCount() + TStrColGrid::fixedRows);

    for (int c = 0; c < cols; ++c)
        grid->setCell(c, 0, t.titles.value(c));
    addParam(grid, 0, cols - 1, 0, 0, CellStyle{TextTable::Align::Center, {}, {}});

    grid->setRows(TStrColGrid::fixedRows, t.rows);

    const CellStyle plain;
    for (int c = 0; c < cols; ++c) {
        int r = 0;
        // For example, looks A, A, plain, B, B down one column give two parameters, at grid rows
        // 1–2 and 4–5, each one below its table row because of the title row; the plain cell gets
        // none.
        while (r < t.rowCount()) {
            // styles is indexed [row][column] and must cover every cell of the table.
            const CellStyle &style = summary.styles[r][c];
            int end = r;
            while (end + 1 < t.rowCount() && summary.styles[end + 1][c] == style)
                ++end;
            if (!(style == plain))
                addParam(grid, c, c, r + 1, end + 1, style);
            r = end + 1;
        }
    }
    grid->viewport()->update();
}
