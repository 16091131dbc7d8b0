#pragma once
// The summaries as the windows show them: a table of texts (title row, data rows, the grid's
// trailing empty rows included) with the look of every data cell. The grids show it; the
// printout and the PDF/XLSX exports read the same table.

#include "common/text_table.h"
#include "summaries/summary_store.h"

#include <QColor>
#include <QStringList>
#include <QVector>

// The look of one data cell.
struct CellStyle {
    TextTable::Align align = TextTable::Align::Left;
    QColor fontColor;   // invalid: the grid's text colour
    QColor brushColor;  // invalid: no fill over the background

    bool operator==(const CellStyle &) const = default;
};

struct SummaryTable {
    TextTable table;                     // titles (shown centred) and data rows
    QVector<QVector<CellStyle>> styles;  // one per data cell, in the shape of table.rows
    QStringList notices;                 // messages to show, in the order they arose while filling
    bool complete = true;                // false: filling stopped early (the columns keep their widths)

    // Appends an empty data row and returns its index.
    int addRow();
    void set(int row, int col, const QString &text, const CellStyle &style = {});
    // Adds empty rows until there are `dataRows` data rows.
    void padTo(int dataRows);
};

// ---- Work-type quantity list (工種別一覧)

// Titles: "工　種", "種　別", "細　別", "単　位", "数　量".
QStringList workTypeTitles();
// The list block by block: work type; own-company labour ("自社労務", blue) with its labour types;
// subcontracted labour ("外注労務", blue) with its vendors and their labour types; the total row
// (red on yellow) with the quantity. Hours are shown only where the regular hours are above 0.
// After the last block one empty row; at least the four data rows the grid starts with.
// A list that stopped at a missing work type gets "データはありません", is not complete and has no
// empty row after its last block (unless the four rows leave one); a
// failed labour-type or vendor list gets "無効な状態:" where it failed.
SummaryTable workTypeTable(const WorkTypeList &list);

// ---- Own-company labour hours (自社労務時数)

// Titles: "工事名", "氏　名", "就業時間", "残業時間", "深夜時間".
QStringList labourTitles();
// Titles of the list by worker, whose first two columns hold the worker and then the project:
// "氏　名", "工事名", "就業時間", "残業時間", "深夜時間".
QStringList labourByPersonTitles();
// The data rows the labour grid starts with (below its title row).
constexpr int labourInitialDataRows = 3;
// An empty table of `dataRows` rows (what the grid holds before a run, or after a refused one).
SummaryTable emptyLabourTable(int dataRows = labourInitialDataRows, bool byPerson = false);
// Per project: one row per worker (the title on the first), then "合　計" with the project's sums.
// A project without hours leaves no total row, and its title is taken away again, so the next
// project starts on the same row.
SummaryTable labourByProjectTable(const std::vector<ProjectLabour> &projects);
// Per worker: one row per project with regular hours (the name on the first), then "計" with
// the worker's sums over all projects.
SummaryTable labourByPersonTable(const LabourByPerson &byPerson);

// The one-year limit of the labour summary: at most 365 days from start to end.
bool periodWithinOneYear(const QDate &start, const QDate &end);
