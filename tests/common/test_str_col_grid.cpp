// The cell-parameter grid: parameter lookup and precedence, the position and value checks with
// their messages, the move events, and what painting puts on screen.
#include "common/str_col_grid.h"
#include "support/polling.h"

#include <QApplication>
#include <QImage>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

std::unique_ptr<TStrColGrid> makeGrid(int cols = 5, int rows = 5)
{
    auto g = std::make_unique<TStrColGrid>();
    g->setColCount(cols);
    g->setRowCount(rows);
    return g;
}

// The text of the GridError that `f` throws, or "(no error)".
QString errorOf(const std::function<void()> &f)
{
    try {
        f();
    } catch (const GridError &e) {
        return e.text();
    }
    return QStringLiteral("(no error)");
}

const QString kPosError = QStringLiteral("ｾﾙ位置がｸﾞﾘｯﾄﾞの範囲を超えました。");
const QString kIndexError = QStringLiteral("ｲﾝﾃﾞｯｸｽが範囲を超えました。");

}  // namespace

TEST(StrColGrid, CountsIncludeTheTitleRowAndTextsLiveInTheirCells)
{
    auto g = makeGrid(3, 4);
    EXPECT_EQ(g->model()->rowCount(), 3);  // data rows only; row 0 is the header
    EXPECT_EQ(g->model()->columnCount(), 3);
    g->setCell(1, 0, QStringLiteral("氏　名"));
    g->setCell(1, 2, QStringLiteral("山田"));
    EXPECT_EQ(g->model()->headerData(1, Qt::Horizontal).toString(), QStringLiteral("氏　名"));
    EXPECT_EQ(g->model()->index(1, 1).data().toString(), QStringLiteral("山田"));
    EXPECT_EQ(g->cell(1, 2), QStringLiteral("山田"));

    // A text beyond the last column is kept but not shown.
    g->setCell(3, 1, QStringLiteral("hidden"));
    EXPECT_EQ(g->cell(3, 1), QStringLiteral("hidden"));
    EXPECT_EQ(g->model()->columnCount(), 3);

    // Rows that leave the grid take their texts with them.
    g->setRowCount(2);
    g->setRowCount(4);
    EXPECT_EQ(g->cell(1, 2), QString());
    // The grid keeps at least the title row and one data row.
    g->setRowCount(0);
    EXPECT_EQ(g->rowCount(), 2);
}

TEST(StrColGrid, CellWithoutParameterReportsTheGridsValuesAndGetsCreateNothing)
{
    auto g = makeGrid();
    EXPECT_EQ(g->GetCellAlignments(1, 1), taLeftJustify);
    EXPECT_EQ(g->GetCellFontColors(1, 1), g->fontColor());
    EXPECT_EQ(g->GetCellFontWidths(1, 1), 1);
    EXPECT_FALSE(g->GetCellBrushEnabled(1, 1));
    EXPECT_EQ(g->GetCellColors(1, 1), g->color());
    EXPECT_EQ(g->GetCellFonts(1, 1), -1);
    const TCellDrawParams d = g->GetCellParams(1, 1);
    EXPECT_EQ(d.Alignment, taLeftJustify);
    EXPECT_EQ(d.FontWidth, 1);
    EXPECT_EQ(d.FontIndex, -1);
    EXPECT_EQ(d.BackColor, g->color());
    EXPECT_EQ(g->CellParams.Count(), 0);

    g->setAlignment(taCenter);
    EXPECT_EQ(g->GetCellAlignments(2, 2), taCenter);
}

TEST(StrColGrid, SettingOnlyTheFontColourCreatesAParameterThatKeepsTheBackground)
{
    auto g = makeGrid();
    g->SetCellFontColors(2, 3, Qt::blue);
    ASSERT_EQ(g->CellParams.Count(), 1);
    const TSCGCellParam *p = g->CellParams.Items(0);
    EXPECT_EQ(p->name(), QStringLiteral("パラメータ0"));
    EXPECT_EQ(p->col(), 2);
    EXPECT_EQ(p->row(), 3);
    EXPECT_FALSE(p->rangeEnabled());
    EXPECT_TRUE(p->fontColorEnabled());
    EXPECT_EQ(p->fontColor(), QColor(Qt::blue));
    EXPECT_TRUE(p->cellColorEnabled());
    EXPECT_EQ(p->cellColor(), g->color());
    EXPECT_EQ(p->alignment(), taLeftJustify);
    EXPECT_EQ(p->fontWidth(), 1);
    EXPECT_FALSE(p->brushEnabled());

    // A title cell's new parameter takes the fixed colour.
    g->SetCellAlignments(1, 0, taCenter);
    EXPECT_EQ(g->CellParams.Items(1)->cellColor(), g->fixedColor());
    // A second set on the same cell changes the same parameter.
    g->SetCellAlignments(2, 3, taRightJustify);
    EXPECT_EQ(g->CellParams.Count(), 2);
}

TEST(StrColGrid, TheParameterAddedLastDecidesAndRangesCoverTheirCells)
{
    auto g = makeGrid(6, 6);
    TSCGCellParam *range = g->CellParams.Add();
    range->setColMax(3);
    range->setRowMax(4);
    range->setCol(1);
    range->setRow(2);
    range->setRangeEnabled(true);
    range->setAlignment(taRightJustify);
    TSCGCellParam *single = g->CellParams.Add();
    single->setCol(2);
    single->setRow(3);
    single->setAlignment(taCenter);

    struct Case {
        int col, row;
        TAlignment expected;
    } cases[] = {
        {2, 3, taCenter},        // both cover it: the later single cell wins
        {1, 2, taRightJustify},  // top-left corner of the range
        {3, 4, taRightJustify},  // bottom-right corner
        {4, 4, taLeftJustify},   // just right of the range
        {1, 5, taLeftJustify},   // just below it
        {0, 2, taLeftJustify},
    };
    for (const Case &c : cases)
        EXPECT_EQ(g->GetCellAlignments(c.col, c.row), c.expected) << c.col << "," << c.row;
    EXPECT_EQ(g->CellParams.ItemByPos(2, 3), single);
    EXPECT_EQ(g->CellParams.ItemByPos(3, 3), range);

    // A set on a cell inside the range changes the range (no new parameter).
    g->SetCellFontColors(3, 4, Qt::red);
    EXPECT_EQ(g->CellParams.Count(), 2);
    EXPECT_EQ(g->GetCellFontColors(1, 2), QColor(Qt::red));

    // Added later, a range wins over the single cell inside it.
    TSCGCellParam *later = g->CellParams.Add();
    later->setColMax(5);
    later->setRowMax(5);
    later->setRangeEnabled(true);
    later->setAlignment(taLeftJustify);
    EXPECT_EQ(g->GetCellAlignments(2, 3), taLeftJustify);
}

TEST(StrColGrid, PositionCheckAcceptsTheCountsAndRefusesBeyond)
{
    auto g = makeGrid(4, 3);
    struct Case {
        int col, row;
        bool ok;
    } cases[] = {
        {4, 1, true},  {5, 1, false}, {0, 3, true}, {0, 4, false},
        {-1, 1, false}, {1, -1, false}, {0, 0, true},
    };
    for (const Case &c : cases) {
        const QString expected = c.ok ? QStringLiteral("(no error)") : kPosError;
        EXPECT_EQ(errorOf([&] { g->SetCellAlignments(c.col, c.row, taRightJustify); }), expected)
            << "set " << c.col << "," << c.row;
        EXPECT_EQ(errorOf([&] { g->GetCellFontColors(c.col, c.row); }), expected) << "get " << c.col << "," << c.row;
    }
    // Refused sets leave no parameter behind; the accepted ones made one each.
    EXPECT_EQ(g->CellParams.Count(), 3);
}

TEST(StrColGrid, ErrorTextsOfParametersAndFonts)
{
    auto g = makeGrid();
    TSCGCellParam *p = g->CellParams.Add();
    p->setColMax(3);
    p->setRowMax(4);
    p->setCol(1);
    p->setRow(2);
    EXPECT_EQ(p->displayName(), QStringLiteral("パラメータ0 (  1,  2)-(  3,  4)"));

    struct Case {
        const char *what;
        std::function<void()> f;
        QString text;
    } cases[] = {
        {"negative Col", [&] { p->setCol(-1); }, QStringLiteral("パラメータ0 (  1,  2)-(  3,  4).Col の値が 0 を下まわりました")},
        {"negative Row", [&] { p->setRow(-2); }, QStringLiteral("パラメータ0 (  1,  2)-(  3,  4).Row の値が 0 を下まわりました")},
        {"negative FontWidth", [&] { p->setFontWidth(-1); },
         QStringLiteral("パラメータ0 (  1,  2)-(  3,  4).FontWidth の値が範囲を超えました")},
        {"unknown name", [&] { g->CellParams.ItemByName(QStringLiteral("合計")); },
         QStringLiteral("合計 はセルパラメータの中にありません")},
        {"no parameter at", [&] { g->CellParams.ItemByPos(4, 4); }, QStringLiteral("列 4, 行4 にはセルパラメータがありません")},
        {"font index", [&] { g->SetCellFonts(1, 1, 0); }, kIndexError},
        {"font index below -1", [&] { g->SetCellFonts(1, 1, -2); }, kIndexError},
        {"delete missing font", [&] { g->DeleteFont(0); }, kIndexError},
    };
    for (const Case &c : cases)
        EXPECT_EQ(errorOf(c.f), c.text) << c.what;
    EXPECT_EQ(p->col(), 1);
    EXPECT_EQ(p->row(), 2);
    EXPECT_EQ(p->fontWidth(), 1);

    // Ranges: enabling needs colMax >= col and rowMax >= row; a bound of an enabled range as well.
    p->setRangeEnabled(true);
    EXPECT_EQ(errorOf([&] { p->setColMax(0); }), QStringLiteral("範囲が不正です"));
    EXPECT_EQ(errorOf([&] { p->setRow(5); }), QStringLiteral("範囲が不正です"));
    EXPECT_EQ(p->colMax(), 3);
    EXPECT_EQ(p->row(), 2);
    TSCGCellParam *q = g->CellParams.Add();
    q->setCol(2);
    EXPECT_EQ(errorOf([&] { q->setRangeEnabled(true); }), QStringLiteral("範囲が不正です"));
    EXPECT_FALSE(q->rangeEnabled());
    EXPECT_EQ(g->CellParams.ItemByName(QStringLiteral("パラメータ1")), q);
}

TEST(StrColGrid, FontsAreNamedUniqueAndCannotBeDeletedWhileInUse)
{
    auto g = makeGrid();
    QFont big(QStringLiteral("IPAexGothic"), 14);
    EXPECT_EQ(g->AddFont(big), 0);
    EXPECT_EQ(g->AddFont(g->font()), 1);
    EXPECT_EQ(g->FontCount(), 2);
    EXPECT_EQ(g->Fonts.Items(0)->name(), QStringLiteral("フォント0"));
    EXPECT_EQ(g->Fonts.Items(0)->displayName(), QStringLiteral("フォント0( IPAexGothic, 14 )"));

    g->SetCellFonts(1, 1, 0);
    EXPECT_EQ(g->GetCellFonts(1, 1), 0);
    EXPECT_EQ(g->fontOf(g->CellParams.ItemByPos(1, 1)).pointSize(), 14);

    const GridError inUse = [&] {
        try {
            g->DeleteFont(0);
        } catch (const GridError &e) {
            return e;
        }
        return GridError(QString());
    }();
    EXPECT_EQ(inUse.text(), QStringLiteral("使用中のﾌｫﾝﾄを削除しようとしました。"));
    EXPECT_EQ(inUse.kind(), GridError::General);
    EXPECT_EQ(g->FontCount(), 2);

    EXPECT_EQ(errorOf([&] { g->Fonts.Items(1)->setName(QString()); }), QStringLiteral("フォント名は空にできません"));
    EXPECT_EQ(errorOf([&] { g->Fonts.Items(1)->setName(QStringLiteral("フォント0")); }),
              QStringLiteral("このフォント名はすでに使用されています"));

    // Renaming follows into the parameters; an unknown name is not taken.
    g->Fonts.Items(0)->setName(QStringLiteral("見出し"));
    EXPECT_EQ(g->CellParams.ItemByPos(1, 1)->fontName(), QStringLiteral("見出し"));
    EXPECT_EQ(g->GetCellFonts(1, 1), 0);
    g->CellParams.ItemByPos(1, 1)->setFontName(QStringLiteral("ない"));
    EXPECT_EQ(g->CellParams.ItemByPos(1, 1)->fontName(), QString());

    // Deleting the first entry and adding again does not repeat a name.
    g->DeleteFont(0);
    g->AddFont(big);
    EXPECT_EQ(g->Fonts.IndexOfName(QStringLiteral("フォント1")), 0);
    EXPECT_EQ(g->Fonts.IndexOfName(QStringLiteral("フォント2")), 1);

    g->ClearAllCellParams();
    EXPECT_EQ(g->CellParams.Count(), 0);
    EXPECT_EQ(g->FontCount(), 0);
}

TEST(StrColGrid, WholeCellParametersAndLinesOfACell)
{
    auto g = makeGrid();
    TCellDrawParams d;
    d.Col = 2;
    d.Row = 1;
    d.Alignment = taRightJustify;
    d.FontColor = Qt::red;
    d.FontWidth = 2;
    d.BackColor = Qt::green;
    d.BrushEnabled = true;
    d.BrushStyle = Qt::DiagCrossPattern;
    d.BrushColor = Qt::yellow;
    g->SetCellParams(d);
    const TCellDrawParams r = g->GetCellParams(2, 1);
    EXPECT_EQ(r.Alignment, taRightJustify);
    EXPECT_EQ(r.FontColor, QColor(Qt::red));
    EXPECT_EQ(r.FontWidth, 2);
    EXPECT_EQ(r.BackColor, QColor(Qt::green));
    EXPECT_TRUE(r.BrushEnabled);
    EXPECT_EQ(r.BrushStyle, Qt::DiagCrossPattern);
    EXPECT_EQ(r.BrushColor, QColor(Qt::yellow));
    EXPECT_EQ(g->GetCellBrushStyles(2, 1), Qt::DiagCrossPattern);

    d.Col = 3;
    d.FontWidth = -1;
    EXPECT_EQ(errorOf([&] { g->SetCellParams(d); }),
              QStringLiteral("パラメータ1 (  3,  1)-(  0,  0).FontWidth の値が範囲を超えました"));
    EXPECT_EQ(g->CellParams.Count(), 1);

    g->SetPropertyCellLines(1, 1, 2, QStringLiteral("三"));
    EXPECT_EQ(g->cell(1, 1), QStringLiteral("\n\n三"));
    g->setCell(1, 2, QStringLiteral("一\r\n二"));
    EXPECT_EQ(g->GetPropertyCellLines(1, 2, 1), QStringLiteral("二"));
    EXPECT_EQ(g->GetPropertyCellLines(1, 2, 5), QString());
}

TEST(StrColGrid, MoveEventsRunInOrderAndAnExceptionRefusesTheMove)
{
    auto g = makeGrid(3, 5);
    QStringList log;
    auto logger = [&log](const char *what) {
        return [&log, what](TStrColGrid &, int oc, int orow, int nc, int nr) {
            log << QStringLiteral("%1 %2,%3>%4,%5").arg(QLatin1String(what)).arg(oc).arg(orow).arg(nc).arg(nr);
        };
    };
    TSCGCellParam *from = g->CellParams.Add();  // the current cell (0,1)
    from->setCol(0);
    from->setRow(1);
    from->OnExitCell = logger("exitCell");
    from->OnExitCol = logger("exitCol");
    from->OnExitRow = logger("exitRow");
    TSCGCellParam *to = g->CellParams.Add();
    to->setCol(1);
    to->setRow(2);
    to->OnEnterCell = logger("enterCell");
    to->OnEnterCol = logger("enterCol");
    to->OnEnterRow = logger("enterRow");
    g->OnCellChanged = logger("cellChanged");
    g->OnColChanged = [&log](TStrColGrid &, int o, int n) { log << QStringLiteral("colChanged %1>%2").arg(o).arg(n); };
    g->OnRowChanged = [&log](TStrColGrid &, int o, int n) { log << QStringLiteral("rowChanged %1>%2").arg(o).arg(n); };
    QSignalSpy rows(g.get(), &TStrColGrid::currentRowChanged);

    g->setCurrentCell(1, 2);
    EXPECT_EQ(log, (QStringList{"exitCell 0,1>1,2", "exitCol 0,1>1,2", "exitRow 0,1>1,2", "enterCell 0,1>1,2",
                                "enterCol 0,1>1,2", "enterRow 0,1>1,2", "cellChanged 0,1>1,2", "colChanged 0>1",
                                "rowChanged 1>2"}));
    EXPECT_EQ(g->col(), 1);
    EXPECT_EQ(g->row(), 2);
    EXPECT_EQ(rows.count(), 1);
    EXPECT_TRUE(g->CurrentCellMoved());

    // A handler that throws refuses the move; the caller gets the error.
    log.clear();
    g->OnRowChanged = [](TStrColGrid &, int, int n) {
        if (n == 4)
            throw GridError(QStringLiteral("行4には移動できません"));
    };
    EXPECT_EQ(errorOf([&] { g->setCurrentCell(1, 4); }), QStringLiteral("行4には移動できません"));
    EXPECT_EQ(g->row(), 2);
    EXPECT_EQ(g->selection(), QRect(QPoint(1, 2), QPoint(1, 2)));
    EXPECT_EQ(rows.count(), 1);

    // The same refusal for a move by keyboard: the current cell stays and the message is announced.
    g->setCurrentCell(1, 3);
    QSignalSpy refused(g.get(), &TStrColGrid::moveRefused);
    QTest::keyClick(g.get(), Qt::Key_Down);
    EXPECT_EQ(g->row(), 3);
    ASSERT_EQ(refused.count(), 1);
    EXPECT_EQ(refused.at(0).at(0).toString(), QStringLiteral("行4には移動できません"));
    QTest::keyClick(g.get(), Qt::Key_Up);
    EXPECT_EQ(g->row(), 2);
}

TEST(StrColGrid, SelectionIsInGridIndexesAndARightClickKeepsIt)
{
    auto g = makeGrid(4, 6);
    g->resize(400, 300);
    g->setRowSelect(true);
    g->setCurrentCell(2, 3);
    EXPECT_EQ(g->selection(), QRect(QPoint(0, 3), QPoint(3, 3)));
    g->setSelection(QRect(QPoint(0, 2), QPoint(3, 4)));
    EXPECT_EQ(g->selection().top(), 2);
    EXPECT_EQ(g->selection().bottom(), 4);
    EXPECT_EQ(g->row(), 3);

    g->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(g.get()));
    const QRect r5 = g->visualRect(g->model()->index(4, 1));  // grid row 5
    QTest::mouseClick(g->viewport(), Qt::RightButton, {}, r5.center());
    EXPECT_EQ(g->row(), 3);
    EXPECT_EQ(g->selection().bottom(), 4);
    QTest::mouseClick(g->viewport(), Qt::LeftButton, {}, r5.center());
    EXPECT_EQ(g->row(), 5);
    EXPECT_EQ(g->selection(), QRect(QPoint(0, 5), QPoint(3, 5)));
    // A click below the last row changes nothing: the current row stays selected.
    QTest::mouseClick(g->viewport(), Qt::LeftButton, {}, r5.bottomLeft() + QPoint(5, 20));
    EXPECT_EQ(g->row(), 5);
    EXPECT_FALSE(g->selectionModel()->selection().isEmpty());

    // Dragging selects rows; the pressed row stays current.
    auto centre = [&](int row) { return g->visualRect(g->model()->index(row - 1, 1)).center(); };
    QTest::mousePress(g->viewport(), Qt::LeftButton, {}, centre(2));
    QMouseEvent move(QEvent::MouseMove, centre(4), g->viewport()->mapToGlobal(centre(4)), Qt::NoButton,
                     Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(g->viewport(), &move);
    QTest::mouseRelease(g->viewport(), Qt::LeftButton, {}, centre(4));
    EXPECT_EQ(g->row(), 2);
    EXPECT_EQ(g->selection(), QRect(QPoint(0, 2), QPoint(3, 4)));
    // Dragging on below the last row selects down to the last row.
    QTest::mousePress(g->viewport(), Qt::LeftButton, {}, centre(3));
    const QPoint below = r5.bottomLeft() + QPoint(5, 30);
    QMouseEvent moveBelow(QEvent::MouseMove, below, g->viewport()->mapToGlobal(below), Qt::NoButton, Qt::LeftButton,
                          Qt::NoModifier);
    QApplication::sendEvent(g->viewport(), &moveBelow);
    QTest::mouseRelease(g->viewport(), Qt::LeftButton, {}, below);
    EXPECT_EQ(g->row(), 3);
    EXPECT_EQ(g->selection(), QRect(QPoint(0, 3), QPoint(3, 5)));
    QTest::mouseClick(g->viewport(), Qt::LeftButton, {}, r5.center());

    // A click on a row that a handler refuses leaves current cell and selection where they were.
    g->OnRowChanged = [](TStrColGrid &, int, int n) {
        if (n == 1)
            throw GridError(QStringLiteral("no"));
    };
    QSignalSpy refused(g.get(), &TStrColGrid::moveRefused);
    QTest::mouseClick(g->viewport(), Qt::LeftButton, {}, g->visualRect(g->model()->index(0, 1)).center());
    EXPECT_EQ(g->row(), 5);
    EXPECT_EQ(g->selection(), QRect(QPoint(0, 5), QPoint(3, 5)));
    EXPECT_EQ(refused.count(), 1);
}

TEST(StrColGrid, EditingInPlaceWritesTheCell)
{
    auto g = makeGrid(3, 3);
    g->setEditing(true);
    g->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(g.get()));
    g->setCurrentCell(1, 2);
    QSignalSpy edited(g.get(), &TStrColGrid::cellEdited);
    g->edit(g->model()->index(1, 1));
    auto *editor = qobject_cast<QLineEdit *>(g->InplaceEditor());
    ASSERT_NE(editor, nullptr);
    editor->setText(QStringLiteral("8.00"));
    QTest::keyClick(editor, Qt::Key_Return);
    EXPECT_EVENTUALLY_EQ(g->cell(1, 2), QStringLiteral("8.00"));
    EXPECT_EQ(edited.count(), 1);
}

TEST(StrColGrid, KeysOfARowListAndOfInPlaceEditing)
{
    QWidget window;
    auto *g = new TStrColGrid(&window);
    auto *next = new QLineEdit(&window);
    g->setGeometry(0, 0, 300, 200);
    next->setGeometry(0, 210, 100, 20);
    g->setColCount(3);
    g->setRowCount(8);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    g->setFocus();

    // A row list: Home and End go to the first and last row; Left and Right leave the (unseen)
    // current column alone; a row list is never edited in place.
    g->setRowSelect(true);
    g->setEditing(true);
    g->setCurrentCell(1, 3);
    QTest::keyClick(g, Qt::Key_End);
    EXPECT_EQ(g->row(), 7);
    QTest::keyClick(g, Qt::Key_Home);
    EXPECT_EQ(g->row(), 1);
    QTest::keyClick(g, Qt::Key_Right);
    EXPECT_EQ(g->col(), 1);
    QTest::keyClick(g, Qt::Key_Return);
    EXPECT_EQ(g->InplaceEditor(), nullptr);

    // Cells: Enter opens the editor and finishes it; Tab in the editor keeps the text and leaves
    // the grid when Tab does not move between cells.
    g->setRowSelect(false);
    g->setCurrentCell(1, 2);
    QTest::keyClick(g, Qt::Key_Return);
    auto *editor = qobject_cast<QLineEdit *>(g->InplaceEditor());
    ASSERT_NE(editor, nullptr);
    editor->setText(QStringLiteral("山田"));
    QTest::keyClick(editor, Qt::Key_Return);
    EXPECT_EVENTUALLY_EQ(g->cell(1, 2), QStringLiteral("山田"));
    EXPECT_TRUE(g->hasFocus());
    QTest::keyClick(g, Qt::Key_Return);
    editor = qobject_cast<QLineEdit *>(g->InplaceEditor());
    ASSERT_NE(editor, nullptr);
    editor->setText(QStringLiteral("8.00"));
    QTest::keyClick(editor, Qt::Key_Tab);
    EXPECT_EVENTUALLY_EQ(g->cell(1, 2), QStringLiteral("8.00"));
    EXPECT_EVENTUALLY_TRUE(next->hasFocus());
    EXPECT_EQ(g->col(), 1);
    EXPECT_EVENTUALLY_EQ(g->InplaceEditor(), nullptr);

    // The click that brings the focus back only focuses; a click on the current cell then edits
    // it, a click on another cell only moves there.
    const QPoint current = g->visualRect(g->currentIndex()).center();
    QTest::mouseClick(g->viewport(), Qt::LeftButton, {}, current);
    EXPECT_TRUE(g->hasFocus());
    EXPECT_EQ(g->InplaceEditor(), nullptr);
    QTest::mouseClick(g->viewport(), Qt::LeftButton, {}, current);
    ASSERT_NE(g->InplaceEditor(), nullptr);
    QTest::keyClick(g->InplaceEditor(), Qt::Key_Escape);
    EXPECT_EVENTUALLY_EQ(g->InplaceEditor(), nullptr);
    QTest::mouseClick(g->viewport(), Qt::LeftButton, {}, g->visualRect(g->model()->index(3, 2)).center());
    EXPECT_EQ(g->row(), 4);
    EXPECT_EQ(g->InplaceEditor(), nullptr);

    // Japanese from the input method starts editing with that text.
    QInputMethodEvent typed(QString(), {});
    typed.setCommitString(QStringLiteral("鈴木"));
    QApplication::sendEvent(g, &typed);
    editor = qobject_cast<QLineEdit *>(g->InplaceEditor());
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->text(), QStringLiteral("鈴木"));
    QTest::keyClick(editor, Qt::Key_Return);
    EXPECT_EVENTUALLY_EQ(g->cell(2, 4), QStringLiteral("鈴木"));
}

// ---- painting, checked on grabbed pixels

namespace {

struct Painted {
    std::unique_ptr<TStrColGrid> grid;
    QImage image;  // the viewport (data rows); the title row is the header above it

    QRect cellRect(int col, int row) const  // cell without its grid lines
    {
        return QRect(grid->columnViewportPosition(col), grid->rowViewportPosition(row - 1), grid->colWidth(col),
                     grid->rowHeight(row));
    }
};

bool isDark(QRgb px) { return qGray(px) < 128; }

QVector<QPoint> darkPixels(const QImage &img, const QRect &r)
{
    QVector<QPoint> out;
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x)
            if (isDark(img.pixel(x, y)))
                out << QPoint(x, y);
    return out;
}

Painted paint(std::unique_ptr<TStrColGrid> g, bool focus = false)
{
    g->resize(420, 220);
    g->show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(g.get()));
    if (focus) {
        g->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(g.get()));
        g->setFocus();
        QCoreApplication::processEvents();
        EXPECT_TRUE(g->hasFocus());
    }
    Painted p;
    p.image = g->viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32);
    p.grid = std::move(g);
    return p;
}

}  // namespace

TEST(StrColGridPainting, TwoLinesAreDrawnInTwoBandsOfTwelvePixels)
{
    auto g = makeGrid(3, 4);
    g->setCell(0, 2, QStringLiteral("上\n下"));
    const Painted p = paint(std::move(g));
    const QRect cell = p.cellRect(0, 2);
    ASSERT_EQ(cell.height(), 24);
    // The separator above the second band, in silver, at top + 12.
    const QRgb sep = p.image.pixel(cell.right() - 2, cell.top() + 12);
    EXPECT_EQ(QColor(sep), QColor(192, 192, 192));
    EXPECT_EQ(QColor(p.image.pixel(cell.right() - 2, cell.top() + 11)), QColor(Qt::white));
    // Text in both bands, each clipped to its own band.
    EXPECT_FALSE(darkPixels(p.image, QRect(cell.left(), cell.top(), cell.width(), 12)).isEmpty());
    EXPECT_FALSE(darkPixels(p.image, QRect(cell.left(), cell.top() + 13, cell.width(), 11)).isEmpty());
}

TEST(StrColGridPainting, FontWidthZeroDrawsNothingAndTwoDrawsTwiceOnePixelApart)
{
    QVector<QPoint> byWidth[3];
    for (int w = 0; w <= 2; ++w) {
        auto g = makeGrid(3, 4);
        g->setCell(1, 2, QStringLiteral("山田"));
        g->SetCellFontWidths(1, 2, w);
        const Painted p = paint(std::move(g));
        byWidth[w] = darkPixels(p.image, p.cellRect(1, 2));
    }
    EXPECT_TRUE(byWidth[0].isEmpty());
    ASSERT_FALSE(byWidth[1].isEmpty());
    EXPECT_GT(byWidth[2].size(), byWidth[1].size());
    for (const QPoint &pt : byWidth[1]) {
        EXPECT_TRUE(byWidth[2].contains(pt));
        EXPECT_TRUE(byWidth[2].contains(pt + QPoint(1, 0)));
    }
}

TEST(StrColGridPainting, BackgroundBrushAndSelectionColours)
{
    auto g = makeGrid(3, 5);
    g->setRowSelect(true);
    g->setFocusCellColor(Qt::cyan);
    g->SetCellColors(0, 2, Qt::green);
    g->SetCellBrushEnabled(1, 2, true);
    g->SetCellBrushColors(1, 2, Qt::yellow);
    g->setCurrentCell(0, 4);
    Painted p = paint(std::move(g));
    p.grid->clearFocus();
    p.image = p.grid->viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32);
    auto centre = [&](int c, int r) { return QColor(p.image.pixel(p.cellRect(c, r).topLeft() + QPoint(3, 20))); };
    EXPECT_EQ(centre(0, 2), QColor(Qt::green));
    EXPECT_EQ(centre(1, 2), QColor(Qt::yellow));
    EXPECT_EQ(centre(2, 2), QColor(Qt::white));
    // FocusDraw on: the selected row shows the focus colour though the grid has no focus.
    EXPECT_FALSE(p.grid->hasFocus());
    EXPECT_EQ(centre(1, 4), QColor(Qt::cyan));

    p.grid->setFocusDraw(false);
    p.image = p.grid->viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32);
    EXPECT_EQ(centre(1, 4), QColor(Qt::white));
}

TEST(StrColGridPainting, TheCurrentCellTakesTheFocusColourOnlyWhenTheGridHasNoFocus)
{
    auto g = makeGrid(3, 4);
    g->setFocusCellColor(Qt::cyan);
    g->setCurrentCell(1, 2);
    Painted p = paint(std::move(g), true);
    const QPoint inside = p.cellRect(1, 2).topLeft() + QPoint(3, 20);
    // With the focus: the focused cell keeps its own background inside the dotted outline.
    EXPECT_EQ(QColor(p.image.pixel(inside)), QColor(Qt::white));
    // Without it (FocusDraw on): the current cell is a selected cell like any other.
    p.grid->clearFocus();
    p.image = p.grid->viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32);
    EXPECT_EQ(QColor(p.image.pixel(inside)), QColor(Qt::cyan));
}

TEST(StrColGridPainting, RowSelectionHasOneDottedOutlineAroundTheWholeRow)
{
    auto g = makeGrid(4, 5);
    g->setRowSelect(true);
    g->setFocusCellColor(Qt::cyan);
    g->setCurrentCell(1, 2);
    const Painted p = paint(std::move(g), true);
    const QColor inverted(255, 0, 0);  // cyan inverted
    const QColor cyan(Qt::cyan);
    const QRect first = p.cellRect(0, 2), second = p.cellRect(1, 2), last = p.cellRect(3, 2);
    auto at = [&](int x, int y) { return QColor(p.image.pixel(x, y)); };

    // Top and bottom edges: every other pixel inverted, across the cells.
    EXPECT_EQ(at(first.left(), first.top()), inverted);
    EXPECT_EQ(at(first.left() + 1, first.top()), cyan);
    EXPECT_EQ(at(second.left() + 2, second.top()), inverted);
    EXPECT_EQ(at(second.left() + 2, second.bottom()), inverted);
    // Left edge only on the first cell, right edge only on the last.
    EXPECT_EQ(at(first.left(), first.top() + 2), inverted);
    EXPECT_EQ(at(first.left(), first.top() + 3), cyan);
    EXPECT_EQ(at(last.right(), last.top() + 2), inverted);
    EXPECT_EQ(at(second.left(), second.top() + 2), cyan);
    EXPECT_EQ(at(first.right(), first.top() + 2), cyan);
    // Other rows have no outline.
    const QRect other = p.cellRect(0, 3);
    EXPECT_EQ(at(other.left(), other.top()), QColor(Qt::white));
}

TEST(StrColGridPainting, InvertingAMidGreyGivesWhiteOrBlack)
{
    // The outline on a grey close to its own inverse turns white (colour value below C0C0C1).
    auto g = makeGrid(2, 3);
    g->setFocusCellColor(QColor(128, 128, 128));
    g->setRowSelect(true);
    g->setCurrentCell(0, 1);
    const Painted p = paint(std::move(g), true);
    const QRect c = p.cellRect(0, 1);
    EXPECT_EQ(QColor(p.image.pixel(c.left(), c.top())), QColor(Qt::white));
}
