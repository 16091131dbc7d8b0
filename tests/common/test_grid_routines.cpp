// The grid editing routines: inserting and deleting rows, fitting widths, clearing, and the
// clipboard round trip as tab-separated text.
#include "common/grid_routines.h"
#include "common/str_col_grid.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QPalette>
#include <gtest/gtest.h>

#include <memory>

namespace {

// A grid with `cols` columns whose data rows hold the given first-column texts ("" = empty row).
std::unique_ptr<TStrColGrid> gridWithRows(const QStringList &firstColumn, int cols = 3)
{
    auto g = std::make_unique<TStrColGrid>();
    g->setColCount(cols);
    g->setRowCount(int(firstColumn.size()) + 1);
    for (int c = 0; c < cols; ++c)
        g->setCell(c, 0, QStringLiteral("T%1").arg(c));
    for (int r = 0; r < firstColumn.size(); ++r) {
        g->setCell(0, r + 1, firstColumn[r]);
        if (!firstColumn[r].isEmpty())
            g->setCell(1, r + 1, firstColumn[r] + QStringLiteral("2"));
    }
    return g;
}

QStringList firstColumn(const TStrColGrid &g)
{
    QStringList out;
    for (int r = 1; r < g.rowCount(); ++r)
        out << g.cell(0, r);
    return out;
}

}  // namespace

TEST(GridRoutines, InsRowsMovesRowsDownAndLeavesEmptyRows)
{
    struct Case {
        int at, count;
        QStringList expected;
    } cases[] = {
        {2, 2, {"a", "", "", "b", "c"}},
        {1, 1, {"", "a", "b", "c"}},
        {4, 1, {"a", "b", "c", ""}},  // at the row count: appended
        {2, 0, {"a", "b", "c"}},      // no rows: nothing changes
        {-1, 2, {"a", "b", "c"}},
        {0, 1, {"", "a", "b", "c"}},  // the title row stays where it is
    };
    for (const Case &c : cases) {
        auto g = gridWithRows({"a", "b", "c"});
        insRows(g.get(), c.at, c.count);
        EXPECT_EQ(firstColumn(*g), c.expected) << c.at << "/" << c.count;
        EXPECT_EQ(g->cell(0, 0), QStringLiteral("T0"));
    }
    // Whole rows move, not only the first column.
    auto g = gridWithRows({"a", "b"});
    insRows(g.get(), 1, 1);
    EXPECT_EQ(g->cell(1, 2), QStringLiteral("a2"));
    EXPECT_EQ(g->cell(1, 1), QString());
}

TEST(GridRoutines, DelRowsKeepsOneDataRow)
{
    struct Case {
        QStringList rows;
        int from, to;
        QStringList expected;
    } cases[] = {
        {{"a", "b", "c"}, 1, 3, {""}},            // all rows: title and one empty row remain
        {{"a", "b", "c", "d"}, 3, 2, {"a", "d"}},  // reversed bounds are swapped
        {{"a", "b", "c"}, 0, 1, {"b", "c"}},      // the title row is never deleted
        {{"a", "b", "c"}, 2, 9, {"a"}},            // clamped to the last row
        {{"a", "b", "c"}, 4, 5, {"a", "b", "c"}},  // beyond the grid: nothing
        {{"a"}, 1, 1, {""}},                       // the only data row is emptied
        {{"a", "b", "c"}, 2, 2, {"a", "c"}},
    };
    for (const Case &c : cases) {
        auto g = gridWithRows(c.rows);
        DelRows(g.get(), c.from, c.to);
        EXPECT_EQ(firstColumn(*g), c.expected) << c.rows.join(',').toStdString() << " " << c.from << ".." << c.to;
        EXPECT_EQ(g->cell(0, 0), QStringLiteral("T0"));
    }
    auto g = gridWithRows({"a", "b", "c"});
    DelRows(g.get(), 1, 3);
    EXPECT_EQ(g->rowCount(), 2);
    EXPECT_EQ(g->cell(1, 1), QString());
}

TEST(GridRoutines, PasteAddsRowsAsTheCurrentRowPassesTheLast)
{
    auto g = std::make_unique<TStrColGrid>();
    g->setColCount(4);
    g->setRowCount(2);
    g->setCurrentCell(0, 1);
    QGuiApplication::clipboard()->setText(QStringLiteral("a\tb\tc\r\nd\te\tf\r\n"));
    PasteFromClipboardToStringGrid(g.get(), 1, 1);
    EXPECT_EQ(g->rowCount(), 4);
    EXPECT_EQ(g->row(), 3);
    const QStringList row1{g->cell(1, 1), g->cell(2, 1), g->cell(3, 1)};
    const QStringList row2{g->cell(1, 2), g->cell(2, 2), g->cell(3, 2)};
    EXPECT_EQ(row1, (QStringList{"a", "b", "c"}));
    EXPECT_EQ(row2, (QStringList{"d", "e", "f"}));
    EXPECT_EQ(g->cell(0, 1), QString());
    EXPECT_EQ(g->cell(1, 3), QString());
}

TEST(GridRoutines, PasteTakesLinesEndedByALineFeedAlone)
{
    auto g = std::make_unique<TStrColGrid>();
    g->setColCount(3);
    g->setRowCount(4);
    g->setCurrentCell(0, 1);
    QGuiApplication::clipboard()->setText(QStringLiteral("a\tb\nc\td\ne"));
    PasteFromClipboardToStringGrid(g.get(), 0, 1);
    const QStringList cells{g->cell(0, 1), g->cell(1, 1), g->cell(0, 2), g->cell(1, 2), g->cell(0, 3)};
    EXPECT_EQ(cells, (QStringList{"a", "b", "c", "d", ""}));
    EXPECT_EQ(g->row(), 3);
}

TEST(GridRoutines, PasteWritesOnlyWhatEndsWithASeparatorAndInsideTheColumns)
{
    auto g = std::make_unique<TStrColGrid>();
    g->setColCount(3);
    g->setRowCount(3);
    QGuiApplication::clipboard()->setText(QStringLiteral("a\tb"));
    PasteFromClipboardToStringGrid(g.get(), 0, 1);
    EXPECT_EQ(g->cell(0, 1), QStringLiteral("a"));
    EXPECT_EQ(g->cell(1, 1), QString());
    EXPECT_EQ(g->rowCount(), 3);

    // Beyond the last column nothing is written and no column is added; negative start is 0 / 1.
    QGuiApplication::clipboard()->setText(QStringLiteral("x\ty\tz\r\n"));
    PasteFromClipboardToStringGrid(g.get(), 2, 2);
    EXPECT_EQ(g->cell(2, 2), QStringLiteral("x"));
    EXPECT_EQ(g->colCount(), 3);
    EXPECT_EQ(g->cell(3, 2), QString());
}

TEST(GridRoutines, CopyThenPasteReproducesTheCells)
{
    auto g = std::make_unique<TStrColGrid>();
    g->setColCount(5);
    g->setRowCount(6);
    g->setCell(1, 1, QStringLiteral("山田"));
    g->setCell(2, 1, QStringLiteral("8.00"));
    g->setCell(1, 2, QStringLiteral("鈴木"));
    g->setCell(2, 2, QString());
    g->setCell(3, 1, QStringLiteral("outside"));
    g->setSelection(QRect(QPoint(1, 1), QPoint(2, 2)));
    SGCopy(g.get());
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("山田\t8.00\r\n鈴木\t\r\n"));

    g->setCurrentCell(0, 3);
    PasteFromClipboardToStringGrid(g.get(), 2, 3);
    EXPECT_EQ(g->cell(2, 3), QStringLiteral("山田"));
    EXPECT_EQ(g->cell(3, 3), QStringLiteral("8.00"));
    EXPECT_EQ(g->cell(2, 4), QStringLiteral("鈴木"));
    EXPECT_EQ(g->cell(3, 4), QString());
    EXPECT_EQ(g->row(), 5);
}

TEST(GridRoutines, AutoSizeFitsEveryColumnAndHidesOnlyTheColumnsItIsGiven)
{
    auto g = std::make_unique<TStrColGrid>();
    g->setObjectName(QStringLiteral("scg_UsingHeavyMachinery"));  // the name plays no part
    g->setColCount(12);
    g->setRowCount(3);
    const QString longText = QStringLiteral("とても長い重機の種別の名前がここに入ります");
    g->setCell(4, 1, longText);
    AutoSizeColumnSG(g.get(), 100, {0, 2, 11, 12});  // a column beyond the grid is ignored
    for (int c = 0; c < 12; ++c) {
        if (c == 0 || c == 2 || c == 11)
            EXPECT_EQ(g->colWidth(c), 0) << c;
        else
            EXPECT_GE(g->colWidth(c), 100) << c;
    }
    EXPECT_EQ(g->colWidth(4), QFontMetrics(g->font()).horizontalAdvance(longText) + 10);

    // Without hidden columns every column is shown again.
    AutoSizeColumnSG(g.get(), 100);
    EXPECT_EQ(g->colWidth(0), 100);
    EXPECT_EQ(g->colWidth(11), 100);
}

TEST(GridRoutines, AllClearEmptiesDataCellsAndResetsTheirFontColour)
{
    auto g = gridWithRows({"a", "b"});
    g->SetCellFontColors(1, 2, Qt::blue);
    SGAllClear(g.get());
    EXPECT_EQ(firstColumn(*g), (QStringList{"", ""}));
    EXPECT_EQ(g->cell(1, 2), QString());
    EXPECT_EQ(g->cell(0, 0), QStringLiteral("T0"));
    EXPECT_EQ(g->GetCellFontColors(1, 2), g->palette().color(QPalette::Text));
}
