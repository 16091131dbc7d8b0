// Bulk fills of the cell-parameter grid: many rows in one go end in the same state as rows added
// one at a time, and the view hears of them once, not cell by cell.
#include "common/str_col_grid.h"
#include "common/text_table.h"

#include <QSignalSpy>
#include <gtest/gtest.h>

#include <memory>

namespace {

QStringList rowOf(int i)
{
    return {QStringLiteral("2024/09/%1").arg(i % 28 + 1, 2, 10, QLatin1Char('0')),
            QStringLiteral("K-%1").arg(i % 97), QStringLiteral("自社"),
            QStringLiteral("作業員%1").arg(i), QString::number(i % 12)};
}

std::unique_ptr<TStrColGrid> listGrid()
{
    auto g = std::make_unique<TStrColGrid>();
    g->setColCount(5);
    g->setRowCount(5);  // the title row and four empty rows, as the result list starts
    g->setCurrentCell(0, 1);
    return g;
}

}  // namespace

// Ten thousand rows are enough for what this can show: the end state and how often the view is
// told, neither of which depends on the size. How long a large list takes to fill is measured by
// the entry benchmark (a spreadsheet pasted into the labour list), not asserted here.
TEST(GridBulk, TenThousandRowsEndAsRowByRowAddsWould)
{
    const int n = 10000;
    QVector<QStringList> rows;
    rows.reserve(n);
    for (int i = 0; i < n; ++i)
        rows.append(rowOf(i));

    // One at a time: write the row, keep an empty row below, move the current row down.
    auto byRow = listGrid();
    for (int i = 0; i < n; ++i) {
        byRow->setRowTexts(i + 1, rows[i]);
        if (byRow->row() == byRow->rowCount() - 1)
            byRow->setRowCount(byRow->rowCount() + 1);
        byRow->setCurrentCell(byRow->col(), byRow->row() + 1);
    }

    auto bulk = listGrid();
    QSignalSpy changed(bulk->model(), &QAbstractItemModel::dataChanged);
    QSignalSpy inserted(bulk->model(), &QAbstractItemModel::rowsInserted);
    QSignalSpy moved(bulk.get(), &TStrColGrid::currentCellChanged);
    bulk->setRows(1, rows);
    bulk->setRowCount(std::max(bulk->rowCount(), n + 2));
    EXPECT_EQ(moved.count(), 0) << "a bulk fill leaves the current cell where it was";
    bulk->setCurrentCell(0, n + 1);

    EXPECT_LE(changed.count(), 1);
    EXPECT_LE(inserted.count(), 2);
    EXPECT_EQ(moved.count(), 1);
    ASSERT_EQ(bulk->rowCount(), byRow->rowCount());
    EXPECT_EQ(bulk->model()->rowCount(), n + 1);
    EXPECT_EQ(bulk->row(), byRow->row());
    EXPECT_EQ(bulk->col(), byRow->col());
    for (int r = 0; r < bulk->rowCount(); ++r)
        for (int c = 0; c < 5; ++c)
            ASSERT_EQ(bulk->cell(c, r), byRow->cell(c, r)) << "cell " << c << "," << r;
    EXPECT_EQ(bulk->model()->index(n - 1, 3).data().toString(), QStringLiteral("作業員%1").arg(n - 1));
}

TEST(GridBulk, RowsReplaceWholeRowsAndTheGridNeverShrinks)
{
    auto g = listGrid();
    g->setRowTexts(2, {QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c"), QStringLiteral("d"),
                       QStringLiteral("e"), QStringLiteral("hidden")});
    g->setRowTexts(4, {QStringLiteral("stays")});
    QSignalSpy changed(g->model(), &QAbstractItemModel::dataChanged);
    QSignalSpy inserted(g->model(), &QAbstractItemModel::rowsInserted);

    g->setRows(2, {{QStringLiteral("x")}, {QStringLiteral("y"), QStringLiteral("z")}});
    EXPECT_EQ(g->rowTexts(2), QStringList{QStringLiteral("x")}) << "texts beyond the given ones go, as with setRowTexts";
    EXPECT_EQ(g->rowTexts(3), (QStringList{QStringLiteral("y"), QStringLiteral("z")}));
    EXPECT_EQ(g->cell(0, 4), QStringLiteral("stays"));
    EXPECT_EQ(g->rowCount(), 5);
    EXPECT_EQ(changed.count(), 1);
    EXPECT_EQ(inserted.count(), 0);

    // Past the end: the grid grows by exactly the rows needed.
    g->setRows(4, {{QStringLiteral("p")}, {QStringLiteral("q")}, {QStringLiteral("r")}});
    EXPECT_EQ(g->rowCount(), 7);
    EXPECT_EQ(g->cell(0, 6), QStringLiteral("r"));
    EXPECT_EQ(g->model()->index(5, 0).data().toString(), QStringLiteral("r"));
    EXPECT_EQ(inserted.count(), 1);
    EXPECT_EQ(g->row(), 1);
}

TEST(GridBulk, TableSetsTitlesRowsCountsAndColumnAlignment)
{
    auto g = listGrid();
    g->setRows(1, QVector<QStringList>(10, QStringList{QStringLiteral("old")}));

    TextTable t;
    t.titles = {QStringLiteral("氏　名"), QStringLiteral("時間"), QStringLiteral("区分")};
    t.rows = {{QStringLiteral("山田"), QStringLiteral("8.00"), QStringLiteral("自社")},
              {QStringLiteral("鈴木"), QStringLiteral("7.50"), QStringLiteral("外注")}};
    t.alignments = {TextTable::Align::Left, TextTable::Align::Right, TextTable::Align::Center};
    g->setTable(t);

    EXPECT_EQ(g->colCount(), 3);
    EXPECT_EQ(g->rowCount(), 3);
    EXPECT_EQ(g->rowTexts(0), t.titles);
    EXPECT_EQ(g->rowTexts(1), t.rows[0]);
    EXPECT_EQ(g->rowTexts(2), t.rows[1]);
    EXPECT_EQ(g->cell(0, 3), QString()) << "rows beyond the table are gone";
    EXPECT_EQ(g->GetCellAlignments(0, 1), taLeftJustify);
    EXPECT_EQ(g->GetCellAlignments(1, 2), taRightJustify);
    EXPECT_EQ(g->GetCellAlignments(2, 1), taCenter);
    EXPECT_EQ(g->GetCellAlignments(1, 0), taLeftJustify) << "titles keep the grid's alignment";
    EXPECT_EQ(g->CellParams.Count(), 2) << "one range parameter per aligned column, not one per cell";

    // A second table replaces the first one's parameters instead of piling them up.
    g->setTable(t);
    EXPECT_EQ(g->CellParams.Count(), 2);

    // An empty table: the titles and one empty data row.
    TextTable empty;
    empty.titles = {QStringLiteral("A"), QStringLiteral("B")};
    g->setTable(empty);
    EXPECT_EQ(g->rowCount(), 2);
    EXPECT_EQ(g->rowTexts(1), QStringList());
}
