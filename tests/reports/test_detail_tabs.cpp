/*
 * Drives the report editor's detail tabs through their widgets: the own-company and subcontracted
 * grids and entry panels, the Add/Edit/Delete buttons, the popup menu, keyboard copy and paste,
 * drop-down suggestions and the save. Each test opens the report that SetUp created and acts
 * through setText, click and key or mouse events. It then checks grid cells, panel values, focus,
 * the messages recorded by prompter and the rows stored in the database. Grid row 0 holds the
 * titles and data starts at row 1. Confirmations raised by a save are answered from
 * prompter.answers, which a test fills beforehand.
 */
#include "editor_fixture.h"

#include "reports/detail_grid_store.h"
#include "support/fault_injector.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMenu>
#include <QTabWidget>
#include <QTimer>

namespace {

class DetailTabs : public EditorFixture {
public:
    // Id of the report SetUp adds; each test opens it itself with open(id).
    int id = 0;

    void SetUp() override
    {
        EditorFixture::SetUp();
        id = addFullReport(QDate(2024, 5, 1));
    }

    TStrColGrid *mrk() { return child<TStrColGrid>("scg_MRK"); }
    TStrColGrid *outsourcing() { return child<TStrColGrid>("scg_Outsourcing"); }

    // Types an own-company entry into the panel and presses one of its buttons.
    void mrkEntry(const QString &type, const QString &name, double normal, double over = 0, double night = 0,
                  const char *button = "B_MRK_Add")
    {
        // Every box is set before the click, so a call that passes fewer hours still resets
        // overtime and night hours to 0 instead of keeping the previous entry's values.
        setText("cb_MRK_LaborType", type);
        setText("cb_MRK_Laborer", name);
        child<QDoubleSpinBox>("Nb_MRK_NormalTime")->setValue(normal);
        child<QDoubleSpinBox>("nb_MRK_OverTime")->setValue(over);
        child<QDoubleSpinBox>("nb_MRK_ShinyaTime")->setValue(night);
        click(button);
    }

    // Column `col` of the data rows 1..rowCount-1.
    static QStringList column(TStrColGrid *g, int col)
    {
        QStringList out;
        // Starts at 1 to skip the titles row; the last, empty row is included, which is why
        // expected lists end with "".
        for (int r = 1; r < g->rowCount(); ++r)
            out << g->cell(col, r);
        return out;
    }
};

}  // namespace

TEST_F(DetailTabs, AddsFillRowsInTurnAndInsertAboveAFilledRow)
{
    open(id);
    mrkEntry("世話役", "佐藤", 8);
    mrkEntry("普通作業員", "鈴木", 7.5);
    mrkEntry("普通作業員", "高橋", 8);
    EXPECT_TRUE(prompter.entries.isEmpty());
    // Column 4 holds the name and column 5 the row number. After three adds, rows 1 to 3 are
    // filled and the cursor waits on empty row 4.
    EXPECT_EQ(column(mrk(), 4), (QStringList{"佐藤", "鈴木", "高橋", ""}));
    EXPECT_EQ(column(mrk(), 5), (QStringList{"1", "2", "3", ""}));
    EXPECT_EQ(mrk()->row(), 4);
    // Columns 0 to 10 of row 2: report id, project, date, labour type, name, row number, then
    // normal, over and night hours with two decimals, then the day's start and end times.
    EXPECT_EQ(mrk()->rowTexts(2).mid(0, 11),
              (QStringList{QString::number(id), "P1", "2024/05/01", "普通作業員", "鈴木", "2", "7.50", "0.00", "0.00",
                           "08:00", "17:00"}));
    // Start time (column 9) is drawn in blue and normal hours (column 6) are right-justified.
    EXPECT_EQ(mrk()->GetCellFontColors(9, 2), QColor(Qt::blue));
    EXPECT_EQ(mrk()->GetCellAlignments(6, 2), taRightJustify);
    // The empty row 4 is a new entry: nothing typed, a new row's 8 hours, the day's times.
    EXPECT_EQ(text("cb_MRK_Laborer"), QString());
    EXPECT_EQ(child<QDoubleSpinBox>("Nb_MRK_NormalTime")->value(), 8.0);
    EXPECT_EQ(child<QTimeEdit>("DT_MRK_StartTime")->time(), QTime(8, 0));
    EXPECT_EQ(child<QTimeEdit>("DT_MRK_EndTime")->time(), QTime(17, 0));
    EXPECT_EQ(focusName(), QStringLiteral("cb_MRK_LaborType"));
    // Once the design rows are used up an empty row always follows.
    mrkEntry("普通作業員", "伊藤", 8);
    // The fourth add used the last design row, so the grid grows to 6 rows to keep empty row 5 for
    // the next entry.
    EXPECT_EQ(mrk()->rowCount(), 6);
    EXPECT_EQ(mrk()->row(), 5);

    // An add on filled row 2 goes there and moves the old rows 2 and 3 down.
    mrk()->setCurrentCell(0, 2);
    // Selecting a filled row copies it into the panel before the add replaces the panel's values.
    EXPECT_EQ(text("cb_MRK_Laborer"), QStringLiteral("鈴木"));
    mrkEntry("世話役", "渡辺", 8);
    EXPECT_EQ(column(mrk(), 4), (QStringList{"佐藤", "渡辺", "鈴木", "高橋", "伊藤", ""}));
    // The inserted row takes number 2, and the rows moved down keep their old numbers, so 2
    // appears twice.
    EXPECT_EQ(column(mrk(), 5), (QStringList{"1", "2", "2", "3", "4", ""}));
    // The cursor lands on row 3, the row just below the inserted one.
    EXPECT_EQ(mrk()->row(), 3);

    // A correction writes in place, with the row's own number.
    mrk()->setCurrentCell(0, 3);
    mrkEntry("世話役", "鈴木次郎", 6, 0, 0, "B_MRK_Edit");
    EXPECT_EQ(column(mrk(), 4), (QStringList{"佐藤", "渡辺", "鈴木次郎", "高橋", "伊藤", ""}));
    // Edit keeps the row's number 3, and its 6 hours are shown as 6.00.
    EXPECT_EQ(mrk()->cell(5, 3), QStringLiteral("3"));
    EXPECT_EQ(mrk()->cell(6, 3), QStringLiteral("6.00"));
    EXPECT_EQ(mrk()->row(), 3);
}

TEST_F(DetailTabs, AfterAnAddEnterThroughThePanelAddsTheNextRowWithANewRowsHours)
{
    open(id);
    mrkEntry("世話役", "佐藤", 6.5, 1);
    setText("cb_MRK_LaborType", QStringLiteral("普通作業員"));
    setText("cb_MRK_Laborer", QStringLiteral("中村"));
    // Key clicks go to the focus widget, so the window must be active before Return is sent.
    editor->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(editor.get()));
    child<QWidget>("cb_MRK_LaborType")->setFocus();
    // Return moves through the panel and finally adds the entry. The loop presses it at most 12
    // times and stops once row 2 has a name or nothing has focus, so a missing add fails the
    // checks below instead of hanging.
    for (int i = 0; i < 12 && mrk()->cell(4, 2).isEmpty() && editor->focusWidget(); ++i)
        QTest::keyClick(editor->focusWidget(), Qt::Key_Return);
    EXPECT_TRUE(prompter.entries.isEmpty()) << prompter.messages().join('|').toStdString();
    // Row 2 gets 8.00 normal hours and no overtime, not the first add's 6.5 and 1, because the add
    // reset the panel to a new row's values.
    EXPECT_EQ(mrk()->rowTexts(2).mid(4, 7), (QStringList{"中村", "2", "8.00", "0.00", "0.00", "08:00", "17:00"}));
}

TEST_F(DetailTabs, RequiredBoxesAndZeroHoursAreRefusedWithTheirMessages)
{
    open(id);
    struct Case {
        QString type, name;
        double normal, over;
        QString message;
        const char *focus;
    };
    // Each refused case leaves one input empty or zero and expects exactly one message and focus
    // on that box. Zero normal hours are refused only when overtime is also zero, so the last
    // case, with 1.5 overtime, is accepted into row 1.
    const Case cases[] = {
        {"", "佐藤", 8, 0, "労務種別を入力して下さい。", "cb_MRK_LaborType"},
        {"世話役", "", 8, 0, "氏名を入力して下さい。", "cb_MRK_Laborer"},
        {"世話役", "佐藤", 0, 0, "作業時間を入力して下さい。", "Nb_MRK_NormalTime"},
        {"世話役", "佐藤", 0, 1.5, "", nullptr},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.message.toStdString());
        prompter.clear();
        mrkEntry(c.type, c.name, c.normal, c.over);
        if (c.message.isEmpty()) {
            EXPECT_TRUE(prompter.entries.isEmpty());
            EXPECT_EQ(mrk()->rowTexts(1).mid(6, 3), (QStringList{"0.00", "1.50", "0.00"}));
            continue;
        }
        EXPECT_EQ(prompter.messages(), QStringList{c.message});
        EXPECT_EQ(focusName(), QString::fromLatin1(c.focus));
        // A refused entry writes nothing, so row 1 stays empty until the accepted case.
        EXPECT_EQ(mrk()->cell(0, 1), QString());
    }

    // Subcontracted entries need vendor, labour type and name, and always carry "建設業".
    prompter.clear();
    // Index 1 is the subcontracted tab.
    child<QTabWidget>("pgc_ConstructionSitelog")->setCurrentIndex(1);
    setText("cb_Outsourcing_Type", QStringLiteral("電気工事"));
    setText("cb_Outsourcing_LaborType", QStringLiteral("電工"));
    setText("cb_Outsourcing_Laborer", QStringLiteral("木村"));
    click("bt__Outsourcing_Add");
    EXPECT_EQ(prompter.messages(), QStringList{"業者名を入力して下さい。"});
    EXPECT_EQ(focusName(), QStringLiteral("cb_VendorName"));
    setText("cb_VendorName", QStringLiteral("X電設"));
    click("bt__Outsourcing_Add");
    // prompter was not cleared after the first refusal, so an unchanged list means the second
    // click raised no new message.
    EXPECT_EQ(prompter.messages(), QStringList{"業者名を入力して下さい。"});
    // Columns 3 to 7 hold the fixed industry text, vendor, labour type, name and row number 1. The
    // typed construction type does not appear here, and its box is not visible.
    EXPECT_EQ(outsourcing()->rowTexts(1).mid(3, 5), (QStringList{"建設業", "X電設", "電工", "木村", "1"}));
    EXPECT_FALSE(child<QComboBox>("cb_Outsourcing_Type")->isVisible());
}

TEST_F(DetailTabs, DeleteEmptiesTheOnlyRowOrRemovesTheSelectedRows)
{
    open(id);
    // One data row only: the add fills row 1 and grows the grid, and the second setRowCount(2)
    // drops the new empty row so the delete meets a lone row.
    mrk()->setRowCount(2);
    mrkEntry("世話役", "佐藤", 8);  // fills row 1 and adds row 2
    mrk()->setRowCount(2);
    mrk()->setCurrentCell(0, 1);
    click("B_MRK_Delete");
    // Deleting the only data row empties it instead of removing it, so rowCount stays 2.
    EXPECT_EQ(mrk()->rowCount(), 2);
    EXPECT_EQ(mrk()->cell(4, 1), QString());

    mrk()->setRowCount(5);
    for (const char *name : {"a", "b", "c", "d"}) {
        // The letter minus 'a' plus 1 puts a to d on rows 1 to 4, each add going to the selected
        // empty row.
        mrk()->setCurrentCell(0, QString::fromLatin1(name).at(0).unicode() - 'a' + 1);
        mrkEntry("世話役", QString::fromLatin1(name), 8);
    }
    ASSERT_EQ(column(mrk(), 4).mid(0, 4), (QStringList{"a", "b", "c", "d"}));
    mrk()->setCurrentCell(0, 2);
    // Selects rows 2 and 3 across every column, so one delete removes both, leaving a, d and the
    // trailing empty row.
    mrk()->setSelection(QRect(0, 2, mrk()->colCount(), 2));
    click("B_MRK_Delete");
    EXPECT_EQ(column(mrk(), 4), (QStringList{"a", "d", ""}));
}

TEST_F(DetailTabs, ARowWithEmptyHourCellsPutsZeroAndTheDayTimesIntoThePanel)
{
    tdb.exec(QStringLiteral("INSERT INTO T_MrkLaborer (NikkeiID, ExecutionManagementNumber, WorkingDate, LaborType, "
                            "Laborer, RomuId, NormalTime, StartTime, EndTime) "
                            "VALUES (?, 'P1', '2024-05-01', '世話役', '佐藤', 1, 8, '07:30', '16:00')"),
             {id});
    open(id);
    // Clears row 2's normal hours and gives it a name, so it is a row whose hour cells are empty.
    mrk()->setCell(6, 2, QString());
    mrk()->setCell(4, 2, QStringLiteral("空き"));
    // A click copies the row into the panel.
    const QRect first = mrk()->visualRect(mrk()->model()->index(0, 4));
    // Model row 0 is grid row 1, the first data row; the click lands on its name cell.
    QTest::mouseClick(mrk()->viewport(), Qt::LeftButton, {}, first.center());
    EXPECT_EQ(text("cb_MRK_Laborer"), QStringLiteral("佐藤"));
    EXPECT_EQ(child<QTimeEdit>("DT_MRK_StartTime")->time(), QTime(7, 30));
    // Moving with the keyboard copies the row as a click does.
    mrk()->setFocus();
    QTest::keyClick(mrk(), Qt::Key_Down);
    EXPECT_EQ(mrk()->row(), 2);
    EXPECT_EQ(text("cb_MRK_Laborer"), QStringLiteral("空き"));
    // Empty hour cells come into the panel as 0, and the missing times fall back to the day's
    // 08:00 and 17:00.
    for (const char *box : {"Nb_MRK_NormalTime", "nb_MRK_OverTime", "nb_MRK_ShinyaTime"})
        EXPECT_EQ(child<QDoubleSpinBox>(box)->value(), 0.0) << box;
    EXPECT_EQ(child<QTimeEdit>("DT_MRK_StartTime")->time(), QTime(8, 0));
    EXPECT_EQ(child<QTimeEdit>("DT_MRK_EndTime")->time(), QTime(17, 0));
}

TEST_F(DetailTabs, HoursAreStoredAsEachFamilyKeepsThemAndShownBackInOrder)
{
    // Rows are inserted out of RomuId order, and the P9 row has this report's id but another
    // project.
    tdb.exec(
        QStringLiteral("INSERT INTO T_MrkLaborer (NikkeiID, ExecutionManagementNumber, WorkingDate, LaborType, "
                       "Laborer, RomuId, NormalTime) VALUES (?, 'P1', '2024-05-01', '', '三', 3, 12.5), "
                       "(?, 'P1', '2024-05-01', '', '一', 1, 7.25), (?, 'P1', '2024-05-01', '', '二', 2, 8), "
                       "(?, 'P9', '2024-05-01', '', '他の工事', 4, 8)"),
        {id, id, id, id});
    open(id);
    // Shown in RomuId order, the hours "#,0.00"; a row of another project is not shown ...
    EXPECT_EQ(column(mrk(), 4), (QStringList{"一", "二", "三", ""}));
    // Row 3 is RomuId 3, whose 12.5 hours show as 12.50.
    EXPECT_EQ(mrk()->cell(6, 3), QStringLiteral("12.50"));

    child<QTabWidget>("pgc_ConstructionSitelog")->setCurrentIndex(1);
    // Subcontracted labour is stored in whole hours: a fraction is refused where it is typed,
    // naming the list, row and value, and never rounded without a word.
    for (double hours : {7.5, 7.0, 8.0, 6.0}) {
        setText("cb_VendorName", QStringLiteral("A社"));
        setText("cb_Outsourcing_LaborType", QStringLiteral("鳶"));
        setText("cb_Outsourcing_Laborer", QStringLiteral("木村"));
        child<QDoubleSpinBox>("nb_Outsourcing_NormalTime")->setValue(hours);
        prompter.clear();
        click("bt__Outsourcing_Add");
        if (hours == 7.5)
            EXPECT_EQ(
                prompter.messages(),
                QStringList{
                    "外注労務の 1 "
                    "行目の就業時間「7.50」は整数の時間で入力して下さい（外注労務は時間単位で登録します）。"});
        else
            EXPECT_TRUE(prompter.entries.isEmpty());
    }
    // Far more than a day's hours: the warning asks, and はい saves as typed.
    prompter.answers.enqueue(true);
    click("bt_Registration");
    EXPECT_EQ(prompter.messages(), QStringList{"正常に登録されました"});
    // ... but the save replaces all the report's rows, that one included.
    EXPECT_EQ(stored(QStringLiteral("T_MrkLaborer"), id, QStringLiteral("RomuId, Laborer, NormalTime")),
              (QStringList{"1|一|7.25", "2|二|8", "3|三|12.5"}));
    // Numbering starts at 1 because the refused 7.5 took no row.
    EXPECT_EQ(stored(QStringLiteral("T_OutsourcingLaborer"), id, QStringLiteral("RomuId, NormalTime")),
              (QStringList{"1|7", "2|8", "3|6"}));
}

TEST_F(DetailTabs, FilledRowsBelowAnEmptyRowAreSavedAndComeBackTogether)
{
    open(id);
    mrkEntry("世話役", "佐藤", 8);
    mrkEntry("普通作業員", "鈴木", 8);
    // "挿入" above row 2 leaves an empty row between the two.
    mrk()->setCurrentCell(0, 2);
    mrk()->setFocus();
    // Opens the menu over the focused own-company grid and runs its insert on current row 2.
    editor->PopupMenuPopup();
    editor->N2Click();
    ASSERT_EQ(column(mrk(), 4).mid(0, 3), (QStringList{"佐藤", "", "鈴木"}));
    click("bt_Registration");
    // The empty row is skipped and the rows after it are numbered on, so the stored numbers run 1,
    // 2 without a gap.
    EXPECT_EQ(stored(QStringLiteral("T_MrkLaborer"), id, QStringLiteral("RomuId, Laborer")),
              (QStringList{"1|佐藤", "2|鈴木"}));
    open(id);
    // Reopening shows the saved rows next to each other, followed by the empty row.
    EXPECT_EQ(column(mrk(), 4).mid(0, 3), (QStringList{"佐藤", "鈴木", ""}));
}

TEST_F(DetailTabs, ThePopupMenuActsOnTheGridItWasOpenedOver)
{
    tdb.exec(QStringLiteral("INSERT INTO T_OutsourcingLaborer (NikkeiID, ExecutionManagementNumber, WorkingDate, "
                            "VendorName, Laborer, RomuId, NormalTime) VALUES (?, 'P1', '2024-05-01', 'A社', '鈴木', 1, 8)"),
             {id});
    open(id);
    mrkEntry("世話役", "佐藤", 8);
    auto *menu = child<QMenu>("PopupMenu");
    QStringList captions;
    for (QAction *a : menu->actions())
        captions << a->text();
    // The later tests rely on this order: item 4 deletes and item 5 clears every item.
    EXPECT_EQ(captions, (QStringList{"コピー(&C)", "貼り付け(&P)", "追加", "挿入", "削除", "すべての項目のクリア"}));

    // The own-company grid had the menu last; opened over the subcontracted grid it copies from there.
    mrk()->setFocus();
    editor->PopupMenuPopup();
    child<QTabWidget>("pgc_ConstructionSitelog")->setCurrentIndex(1);
    const int rowsBefore = mrk()->rowCount();
    // The timer is queued before the menu is requested. If showing the menu waits for input, the
    // clear item is still triggered and the menu closed from the event loop.
    QTimer::singleShot(0, menu, [menu] {
        QAction *clear = menu->actions().at(5);
        clear->trigger();
        menu->close();
    });
    const QRect cell = outsourcing()->visualRect(outsourcing()->model()->index(0, 4));
    // The press over the subcontracted grid comes first, so the menu request that follows is made
    // over that grid and not the one that had the menu last.
    QTest::mousePress(outsourcing()->viewport(), Qt::RightButton, {}, cell.center());
    emit outsourcing()->customContextMenuRequested(cell.center());
    // TGrid() reports the grid the menu acts on, which must now be the subcontracted one.
    EXPECT_EQ(editor->TGrid(), outsourcing());
    EXPECT_EQ(outsourcing()->cell(5, 1), QString());  // "すべての項目のクリア" emptied this grid
    EXPECT_EQ(mrk()->cell(4, 1), QStringLiteral("佐藤"));  // and left the other alone
    EXPECT_EQ(mrk()->rowCount(), rowsBefore);
}

TEST_F(DetailTabs, ASaveFailingAtItsNthDetailInsertLeavesTheStoredRowsAsTheyWere)
{
    tdb.exec(QStringLiteral("INSERT INTO T_MrkLaborer (NikkeiID, ExecutionManagementNumber, WorkingDate, LaborType, "
                            "Laborer, RomuId, NormalTime) VALUES (?, 'P1', '2024-05-01', '世話役', '佐藤', 1, 8), "
                            "(?, 'P1', '2024-05-01', '世話役', '鈴木', 2, 8)"),
             {id, id});
    open(id);
    // Rows 1 and 2 come from the database and two adds fill rows 3 and 4, so the save writes four
    // rows.
    mrk()->setCurrentCell(0, 3);
    mrkEntry("普通作業員", "高橋", 8);
    mrkEntry("普通作業員", "伊藤", 8);
    const QString before = dump();
    // The third row written fails.
    FaultInjector fault(db(), QStringLiteral("T_MrkLaborer"), FaultInjector::Kind::Insert, 3);
    click("bt_Registration");
    EXPECT_FALSE(prompter.messages().contains(QStringLiteral("正常に登録されました")));
    EXPECT_EQ(dump(), before);
    // The grid keeps the entries after the failed save, so nothing typed is lost.
    EXPECT_EQ(column(mrk(), 4).mid(0, 4), (QStringList{"佐藤", "鈴木", "高橋", "伊藤"}));
}

TEST_F(DetailTabs, SuggestionsComeFromAllProjectsAndFollowTheBoxesTheyDependOn)
{
    // Two reports for another project and an earlier date, each with its own Kousyu and Syubetu
    // pair, so suggestions must come from outside the open report.
    Report other = firstReport(QStringLiteral("P2"), QDate(2024, 4, 1));
    other.Kousyu = QStringLiteral("土工");
    other.Syubetu = QStringLiteral("盛土");
    NikkeiInsert(db(), other);
    other.Kousyu = QStringLiteral("型枠工");
    other.Syubetu = QStringLiteral("組立");
    NikkeiInsert(db(), other);
    tdb.exec(QStringLiteral("INSERT INTO T_OutsourcingLaborer (NikkeiID, ExecutionManagementNumber, WorkingDate, "
                            "VendorName, Laborer, RomuId) VALUES (1, 'P2', '2024-04-01', 'A社', '木村', 1), "
                            "(1, 'P2', '2024-04-01', 'B社', '林', 2), (1, 'P2', '2024-04-01', 'A社', '森', 3)"));
    open(id);
    auto items = [](QComboBox *box) {
        QStringList out;
        for (int i = 0; i < box->count(); ++i)
            out << box->itemText(i);
        return out;
    };
    editor->C_SyubetuDropDown();
    // Syubetu suggestions follow the Kousyu box, so the Syubetu stored under the other P2 Kousyu
    // is not offered.
    EXPECT_EQ(items(child<QComboBox>("C_Syubetu")), (QStringList{"掘削", "盛土"}));
    EXPECT_EQ(text("C_Syubetu"), QStringLiteral("掘削"));  // the text typed stays

    setText("cb_VendorName", QStringLiteral("A社"));
    auto *laborer = child<DropDownComboBox>("cb_Outsourcing_Laborer");
    emit laborer->dropDown();
    // Laborer suggestions follow the vendor box: only the names stored with that vendor.
    EXPECT_EQ(items(laborer), (QStringList{"木村", "森"}));
    emit child<DropDownComboBox>("cb_VendorName")->dropDown();
    // The vendor list has each vendor once, although one of them appears on two stored rows.
    EXPECT_EQ(items(child<QComboBox>("cb_VendorName")), (QStringList{"A社", "B社"}));
}

TEST_F(DetailTabs, RowsCopiedAndPastedByKeyboardLandInTheirColumnsAndAreSaved)
{
    tdb.exec(
        QStringLiteral("INSERT INTO T_MrkLaborer (NikkeiID, ExecutionManagementNumber, WorkingDate, LaborType, "
                       "Laborer, RomuId, NormalTime, StartTime, EndTime) "
                       "VALUES (?, 'P1', '2024-05-01', '世話役', '佐藤', 1, 12.5, '07:30', '16:00')"),
        {id});
    open(id);
    // The user clicks the row on its name and copies it, then clicks the empty row below on its
    // hours and pastes: the row arrives whole, from the first column, as it was copied.
    auto clickCell = [this](int gridRow, int col) {
        // gridRow - 1 turns the grid row into the model row that the view draws.
        const QRect cell = mrk()->visualRect(mrk()->model()->index(gridRow - 1, col));
        QTest::mouseClick(mrk()->viewport(), Qt::LeftButton, {}, cell.center());
    };
    clickCell(1, 4);
    QTest::keyClick(mrk(), Qt::Key_C, Qt::ControlModifier);
    clickCell(2, 7);
    // The paste starts from column 7, yet the next check shows the row filled from column 0.
    ASSERT_EQ(mrk()->col(), 7);
    QTest::keyClick(mrk(), Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(mrk()->rowTexts(2).mid(0, 11), mrk()->rowTexts(1).mid(0, 11));
    // The bookkeeping columns stay hidden after the paste fitted the columns.
    for (int hidden : {0, 1, 2, 5})
        EXPECT_EQ(mrk()->colWidth(hidden), 0) << hidden;
    // The name column is fitted to its text, at least 90 wide.
    EXPECT_GE(mrk()->colWidth(4), 90);

    prompter.answers.enqueue(true);  // 佐藤 twice 1,234.5 hours: saved as typed after the warning
    click("bt_Registration");
    EXPECT_EQ(prompter.messages(), QStringList{"正常に登録されました"});
    // Both rows are stored with the same values, including 12.5 hours and the 07:30 start, and
    // with row numbers 1 and 2.
    EXPECT_EQ(stored(QStringLiteral("T_MrkLaborer"), id, QStringLiteral("RomuId, Laborer, NormalTime, StartTime")),
              (QStringList{"1|佐藤|12.5|07:30", "2|佐藤|12.5|07:30"}));
}

TEST_F(DetailTabs, AfterADeleteThePanelShowsTheRowThatMovedUp)
{
    open(id);
    for (const char *name : {"a", "b", "c"})
        mrkEntry("世話役", QString::fromLatin1(name), 8);
    auto *menu = child<QMenu>("PopupMenu");
    struct Case {
        const char *how;
        std::function<void()> remove;
    };
    // The same removal is run from the Delete button and from menu item 4.
    const Case cases[] = {
        {"削　除", [this] { click("B_MRK_Delete"); }},
        {"menu 削除", [this, menu] {
             mrk()->setFocus();
             editor->PopupMenuPopup();
             menu->actions().at(4)->trigger();
         }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.how);
        // Selecting row 1 copies it into the panel, which the assertion confirms before the
        // delete.
        mrk()->setCurrentCell(0, 1);
        ASSERT_EQ(text("cb_MRK_Laborer"), mrk()->cell(4, 1));
        const QString next = mrk()->cell(4, 2);
        c.remove();
        EXPECT_EQ(mrk()->cell(4, 1), next);
        EXPECT_EQ(text("cb_MRK_Laborer"), next);
        // A correction right after the delete leaves the moved-up entry as it was.
        click("B_MRK_Edit");
        EXPECT_EQ(mrk()->cell(4, 1), next);
    }
    // Two deletes from a, b and c leave c on row 1 with the empty row below it.
    EXPECT_EQ(column(mrk(), 4).mid(0, 2), (QStringList{"c", ""}));
    EXPECT_TRUE(prompter.entries.isEmpty());
}
