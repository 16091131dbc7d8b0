// The windows: the report search (results, highlight, opening the editor and coming back), the
// report calendar (a report day opens it, a missing day adds one), the main list's filter box and
// the report list's date jump and weekdays.

#include "search/date_jump.h"
#include "search/match_delegate.h"
#include "search/report_calendar_window.h"
#include "search/report_search_window.h"
#include "search/search_index_store.h"
#include "search/search_index_window.h"

#include "common/comma_text.h"
#include "common/record_set.h"
#include "db/dialect.h"
#include "printing/layout.h"
#include "projects/main_window.h"
#include "reports/report_editor.h"
#include "reports/report_list_window.h"
#include "reports/report_save_store.h"
#include "reports/report_store.h"
#include "support/fault_injector.h"
#include "support/fixtures.h"
#include "support/scripted_prompter.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Each test gets its own temporary database, a scripted prompter whose queues answer the windows'
// questions and save prompts and record every message, and a temporary settings directory for the
// calendar.
class SearchWindows : public ::testing::Test {
protected:
    TempDatabase t;
    ScriptedPrompter prompter;
    QTemporaryDir settingsDir;

    // Points the calendar at a settings file inside this test's temporary directory; TearDown
    // passes an empty path so the next test starts without it.
    void SetUp() override { TF_NippouCalendar::setSettingsFile(settingsDir.filePath(QStringLiteral("s.ini"))); }
    void TearDown() override { TF_NippouCalendar::setSettingsFile(QString()); }

    // Adds a report for the project number and day, reads it back, fills the input person,
    // weather, work type and a two-line work detail, then saves it and returns the new id.
    int report(const QString &number, const QDate &day, const QString &work)
    {
        const int id = NikkeiInsert(t.db(), firstReport(number, day));
        // The result is dereferenced without a check, so the report inserted just above must be
        // readable back.
        Report r = *readReport(t.db(), id);
        r.InputMan = QStringLiteral("佐藤");
        r.Weather = QStringLiteral("晴");
        r.Kousyu = QStringLiteral("土工");
        // The first line, 朝礼, is the same in every report; only the second differs. So a search
        // for 基礎 can only hit the second line, and the result grid shows that line as the matched
        // text.
        r.WorkDetail = linesToCommaText({QStringLiteral("朝礼"), work});
        saveReport(t.db(), r, {});
        return id;
    }
};

// Display text of one cell; an out-of-range cell gives an invalid index, whose data converts to an
// empty string.
QString cell(QTableView *grid, int row, int column)
{
    return grid->model()->index(row, column).data().toString();
}

}  // namespace

// Three reports are written; 基礎 occurs in the first two but not in 足場, so exactly two hits come
// back, the 3/4 report first.
TEST_F(SearchWindows, SearchListsNewestFirstAndEnterOpensTheReportAndComesBack)
{
    addProject(t, QStringLiteral("K2025-0301"), 0, QStringLiteral("客先"), QStringLiteral("富士見浄水場"));
    const int older =
        report(QStringLiteral("K2025-0301"), QDate(2025, 3, 3), QStringLiteral("基礎コンクリート打設"));
    const int newer = report(QStringLiteral("K2025-0301"), QDate(2025, 3, 4), QStringLiteral("ＲＣ基礎 養生"));
    report(QStringLiteral("K2025-0301"), QDate(2025, 3, 5), QStringLiteral("足場"));

    TF_NippouSearch w(t.db(), prompter, QStringLiteral("K2025-0301"), QStringLiteral("富士見浄水場"));
    w.show();
    child<QLineEdit>(w, "e_SearchText")->setText(QStringLiteral("基礎"));
    QTest::keyClick(child<QLineEdit>(w, "e_SearchText"), Qt::Key_Return);
    auto *grid = child<QTableView>(w, "sg_Result");
    ASSERT_EQ(grid->model()->rowCount(), 2);
    EXPECT_EQ(cell(grid, 0, 0), QStringLiteral("2025/03/04(火)"));
    EXPECT_EQ(cell(grid, 0, 1), QStringLiteral("K2025-0301"));
    EXPECT_EQ(cell(grid, 0, 2), QStringLiteral("富士見浄水場"));
    EXPECT_EQ(cell(grid, 0, 3), QStringLiteral("佐藤"));
    EXPECT_EQ(cell(grid, 0, 4), QStringLiteral("作業内容"));
    EXPECT_EQ(cell(grid, 0, 5), QStringLiteral("ＲＣ基礎 養生"));
    // In "ＲＣ基礎 養生" the full-width Ｒ and Ｃ are characters 0 and 1, so 基礎 starts at 2 and is 2 long;
    // these roles tell the delegate what to highlight.
    EXPECT_EQ(grid->model()->index(0, 5).data(MatchDelegate::MatchStartRole).toInt(), 2);
    EXPECT_EQ(grid->model()->index(0, 5).data(MatchDelegate::MatchLengthRole).toInt(), 2);
    EXPECT_EQ(cell(grid, 1, 0), QStringLiteral("2025/03/03(月)"));
    EXPECT_EQ(child<QLabel>(w, "lb_Count")->text(), QStringLiteral("2件"));

    // Enter on the second result opens that report in the editor; closing it comes back to the
    // results, on the same report.
    grid->setCurrentIndex(grid->model()->index(1, 0));
    QString shown;
    // The editor runs modally and would block, so its handler is registered before the key press.
    // The handler records the shown id, queues "No" for any save prompt that the reject may raise,
    // and closes the editor.
    whenModal<TF_Nippou>([&](TF_Nippou *editor) {
        shown = editor->nikkeiId();
        prompter.saveAnswers.enqueue(Prompter::SaveAnswer::No);
        editor->reject();
    });
    QTest::keyClick(grid, Qt::Key_Return);
    EXPECT_EQ(shown, QString::number(older));
    EXPECT_TRUE(w.isVisible());
    // After the editor closes, the selection is still on row 1 and the hit order is unchanged: the
    // older report is at index 1 and the newer one at 0.
    EXPECT_EQ(grid->currentIndex().row(), 1);
    EXPECT_EQ(w.result().hits.value(1).NikkeiID, older);
    EXPECT_EQ(w.result().hits.value(0).NikkeiID, newer);

    // Nothing typed, no field chosen: said so, nothing searched. Enter in the box searches once
    // (the box and the default button both see the key), so the refusal comes once.
    child<QLineEdit>(w, "e_SearchText")->clear();
    QTest::keyClick(child<QLineEdit>(w, "e_SearchText"), Qt::Key_Return);
    // Counting the message instead of reading only the last one catches a second refusal caused by
    // the same Return key.
    EXPECT_EQ(prompter.messages().count(QStringLiteral("検索する文字を入力して下さい。")), 1);
    child<QPushButton>(w, "bt_Search")->click();
    EXPECT_EQ(prompter.last(), QStringLiteral("検索する文字を入力して下さい。"));
    child<QLineEdit>(w, "e_SearchText")->setText(QStringLiteral("足場"));
    // With text present but every field unticked, the refusal is about the fields instead.
    for (const char *name :
         {"chk_WorkDetail", "chk_NextWork", "chk_WorkType", "chk_InputMan", "chk_OwnWorkers", "chk_Vendors"})
        child<QCheckBox>(w, name)->setChecked(false);
    child<QPushButton>(w, "bt_Search")->click();
    EXPECT_EQ(prompter.last(), QStringLiteral("検索する項目を選んで下さい。"));
}

// The project's period contains May 2024, so May 8 counts as a day with no report.
TEST_F(SearchWindows, CalendarOpensAReportDayAndOffersToAddAMissingOne)
{
    addProject(t, QStringLiteral("P1"));  // 工期 2024/04/01 - 2024/09/30
    const int may7 = report(QStringLiteral("P1"), QDate(2024, 5, 7), QStringLiteral("掘削"));
    TF_NikkeiItiran list(t.db(), prompter, QStringLiteral("P1"), QStringLiteral("配管工事"),
                         QStringLiteral("山田工業"));
    list.show();

    // A report day: the calendar closes and the editor opens on that report.
    QString opened;
    whenModal<TF_NippouCalendar>([&](TF_NippouCalendar *c) {
        EXPECT_EQ(c->year(), 2024);
        EXPECT_EQ(c->month(), 5);
        // 23 days are missing with only the 7th entered; the printed count at the end is 22
        // because the 8th has been added by then.
        EXPECT_EQ(child<QLabel>(c, "lb_Missing")->text(), QStringLiteral("この月の未入力日数：23日"));
        // The editor opens from inside the calendar's modal loop, so its handler must be
        // registered inside the calendar's handler.
        whenModal<TF_Nippou>([&](TF_Nippou *editor) {
            opened = editor->nikkeiId();
            prompter.saveAnswers.enqueue(Prompter::SaveAnswer::No);
            editor->reject();
        });
        // cellOf returns the column as x and the row as y, while dayActivated takes (row, column),
        // hence the swap.
        const QPoint at = c->cellOf(QDate(2024, 5, 7));
        c->dayActivated(at.y(), at.x());
    });
    child<QPushButton>(list, "bt_Calendar")->click();
    EXPECT_EQ(opened, QString::number(may7));

    // A working day without a report: asked, then a report of that day is added and opened.
    prompter.answers.enqueue(true);
    whenModal<TF_NippouCalendar>([&](TF_NippouCalendar *c) {
        whenModal<TF_Nippou>([&](TF_Nippou *editor) {
            opened = editor->nikkeiId();
            prompter.saveAnswers.enqueue(Prompter::SaveAnswer::No);
            editor->reject();
        });
        const QPoint at = c->cellOf(QDate(2024, 5, 8));
        c->dayActivated(at.y(), at.x());
    });
    child<QPushButton>(list, "bt_Calendar")->click();
    EXPECT_TRUE(
        prompter.questions().contains(QStringLiteral("2024/05/08(水)の日報はありません。日報の追加をしますか？")))
        << prompter.questions().join('|').toStdString();
    // The new report is found by its working date; a valid value proves that a row was inserted,
    // and the editor opened on that id.
    const QVariant added = t.scalar(
        QStringLiteral("SELECT NikkeiID FROM T_ConstructionSitelog WHERE WorkingDate = ?"), {QDate(2024, 5, 8)});
    ASSERT_TRUE(added.isValid());
    EXPECT_EQ(opened, added.toString());

    // The printed month has a cell per day with its marks.
    TF_NippouCalendar c(t.db(), prompter, QStringLiteral("P1"), QStringLiteral("配管工事"), QDate(2024, 5, 1));
    const printing::PaginatedReport pages = printing::paginate(
        calendarPrintLayout(QStringLiteral("P1"), QStringLiteral("配管工事"), 2024, 5, c.days()));
    ASSERT_EQ(pages.pages.size(), 1);
    EXPECT_TRUE(pages.pages[0].contains(QStringLiteral("日報カレンダー　2024年5月")));
    // Holidays show their names under the day number, the 7th has a report and the 9th is
    // unentered.
    EXPECT_TRUE(pages.pages[0].contains(QStringLiteral("3\n憲法記念日")));
    EXPECT_TRUE(pages.pages[0].contains(QStringLiteral("6\n振替休日")));
    EXPECT_TRUE(pages.pages[0].contains(QStringLiteral("7\n日報あり")));
    EXPECT_TRUE(pages.pages[0].contains(QStringLiteral("9\n未入力")));
    EXPECT_TRUE(pages.pages[0].contains(QStringLiteral("未入力日数：22日")));
}

TEST_F(SearchWindows, ReportListJumpsToATypedDateAndShowsWeekdays)
{
    addProject(t, QStringLiteral("P1"));
    report(QStringLiteral("P1"), QDate(2024, 5, 1), QStringLiteral("a"));
    const int may7 = report(QStringLiteral("P1"), QDate(2024, 5, 7), QStringLiteral("b"));
    const int may20 = report(QStringLiteral("P1"), QDate(2024, 5, 20), QStringLiteral("c"));
    TF_NikkeiItiran list(t.db(), prompter, QStringLiteral("P1"), QStringLiteral("配管工事"),
                         QStringLiteral("山田工業"));
    list.show();
    auto *jump = child<QLineEdit>(list, "e_JumpDate");
    // keyClicks types one character at a time, so the jump runs as the text changes. An exact
    // report date selects that report and leaves the note label empty.
    QTest::keyClicks(jump, QStringLiteral("2024/05/07"));
    EXPECT_EQ(list.selectedNikkeiId(), QString::number(may7));
    EXPECT_TRUE(child<QLabel>(list, "lb_JumpDate")->text().isEmpty());
    jump->clear();
    // No report exists on 5/18. The 20th is 2 days away and the 7th is 11, so the 20th is selected
    // and the label names both dates.
    QTest::keyClicks(jump, QStringLiteral("5/18"));  // the year of the current report; nearest day
    EXPECT_EQ(list.selectedNikkeiId(), QString::number(may20));
    EXPECT_EQ(child<QLabel>(list, "lb_JumpDate")->text(),
              QStringLiteral("2024/05/18(土)の日報はありません（近い日：2024/05/20(月)）"));

    auto *grid = child<QTableView>(list, "dbg_NikkeiItiran");
    // qobject_cast yields null unless the date column's delegate is a QStyledItemDelegate, which
    // the assertion checks before it is used.
    auto *delegate =
        qobject_cast<QStyledItemDelegate *>(grid->itemDelegateForColumn(int(ReportColumn::WorkingDate)));
    ASSERT_NE(delegate, nullptr);
    const QModelIndex shown = grid->model()->index(grid->currentIndex().row(), int(ReportColumn::WorkingDate));
    EXPECT_EQ(delegate->displayText(shown.data(), QLocale()), QStringLiteral("2024/05/20(月)"));

    // Eight full-width digits are read as year, month and day. A nonexistent date (2/30) and an
    // incomplete text both give an invalid QDate.
    EXPECT_EQ(parseJumpDate(QStringLiteral("２０２４０５０７"), 2000), QDate(2024, 5, 7));
    EXPECT_FALSE(parseJumpDate(QStringLiteral("2024/02/30"), 2000).isValid());
    EXPECT_FALSE(parseJumpDate(QStringLiteral("2024/0"), 2000).isValid());
}

TEST_F(SearchWindows, MainListFilterNarrowsAsOneTypesAndShowsMissingDays)
{
    addProject(t, QStringLiteral("K2025-0301"), 0, QStringLiteral("東和建設"), QStringLiteral("富士見浄水場"));
    addProject(t, QStringLiteral("K2025-0302"), 0, QStringLiteral("ＡＢＣ工業"), QStringLiteral("市道改良"));
    addProject(t, QStringLiteral("K2024-0100"), 0, QStringLiteral("東和建設"), QStringLiteral("配水管布設"));
    TF_Main w(t.db(), prompter);
    w.show();
    auto *grid = child<QTableView>(w, "dbg_Main");
    auto *filter = child<QLineEdit>(w, "e_Filter");
    // Counts only the rows the view shows, so it measures what the filter leaves visible.
    const auto shown = [&] {
        QStringList numbers;
        for (int r = 0; r < grid->model()->rowCount(); ++r)
            if (!grid->isRowHidden(r))
                numbers << cell(grid, r, 0);
        return numbers;
    };
    ASSERT_EQ(shown().size(), 3);
    // Half-width "abc" matches the full-width ＡＢＣ in the client column. The current project moves
    // to the single row left.
    QTest::keyClicks(filter, QStringLiteral("abc"));  // the client, full-width in the list
    EXPECT_EQ(shown(), QStringList{QStringLiteral("K2025-0302")});
    EXPECT_EQ(w.currentProjectNumber(), QStringLiteral("K2025-0302"));
    // Each space-separated word must match some column: 東和 keeps two projects and 2025 narrows
    // them to 0301.
    filter->setText(QStringLiteral("東和 2025"));  // every word, in any of the columns
    EXPECT_EQ(shown(), QStringList{QStringLiteral("K2025-0301")});
    // 佐藤 is matched in a column the test does not read, so all three rows stay.
    filter->setText(QStringLiteral("佐藤"));  // the site agent
    EXPECT_EQ(shown().size(), 3);
    filter->clear();
    EXPECT_EQ(shown().size(), 3);

    // The details show the working days without a report over the construction period, which
    // has ended (2024/04/01 - 2024/09/30).
    const QString number = w.currentProjectNumber();
    // The expected text comes from the same counting function with today fixed after the period
    // ends and default calendar settings.
    EXPECT_EQ(child<QLineEdit>(w, "dbe_MissingDays")->text(),
              QStringLiteral("%1日").arg(missingReportDays(t.db(), number, QDate(2024, 4, 1), QDate(2024, 9, 30),
                                                           QDate(2026, 1, 1), CalendarSettings())));
}

TEST_F(SearchWindows, StartUpBuildsAMissingIndexAndSaysWhenItCannot)
{
    addProject(t, QStringLiteral("P1"));
    const int id = report(QStringLiteral("P1"), QDate(2024, 5, 1), QStringLiteral("既設管撤去"));
    // Dropping every index table gives a database without the search index.
    for (const QString &table : searchIndexTables())  // a database of an earlier version
        t.exec(QStringLiteral("DROP TABLE IF EXISTS %1").arg(table));
    // On a server the test's role cannot create the tables, so preparation fails and the message
    // names --upgrade-db. The owner connection then creates them.
    if (testsOnServer()) {
        // The office role may not create the table: it says so, and the owner's upgrade makes it.
        EXPECT_FALSE(prepareSearchIndex(t.db(), prompter));
        EXPECT_TRUE(prompter.last().contains(QStringLiteral("--upgrade-db"))) << prompter.last().toStdString();
        prompter.clear();
        for (const QString &statement : searchIndexStatementsFor(DbEngine::Postgres))
            runQuery(ownerConnection(t.db()), statement);
    }
    // With the tables present, preparation succeeds without any prompt text, and the existing
    // report becomes searchable.
    EXPECT_TRUE(prepareSearchIndex(t.db(), prompter));
    EXPECT_TRUE(prompter.texts().isEmpty());
    ReportSearchQuery q;
    q.text = QStringLiteral("撤去");
    ASSERT_EQ(searchReports(t.db(), q).hits.size(), 1);
    EXPECT_EQ(searchReports(t.db(), q).hits[0].NikkeiID, id);

    // A report written without its row, and the row cannot be written: nothing kept, said so.
    addReport(t, QStringLiteral("P1"), QDate(2024, 5, 2));
    {
        FaultInjector fault(t.db(), QStringLiteral("T_ReportSearch"), FaultInjector::Kind::Insert, 1);
        EXPECT_FALSE(prepareSearchIndex(t.db(), prompter));
    }
    EXPECT_TRUE(prompter.last().startsWith(QStringLiteral("日報検索の索引を作成できませんでした。")));
    // After the failed insert the index is reported incomplete, so nothing partial is kept.
    EXPECT_FALSE(searchIndexComplete(t.db()));
}
