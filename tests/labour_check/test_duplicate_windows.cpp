// The period window and the result list, driven like a user under the offscreen platform.
#include "labour_check/duplicate_windows.h"

#include "common/str_col_grid.h"
#include "summaries/summary_output.h"
#include "labour_check/duplicate_output.h"
#include "support/fixed_clock.h"
#include "support/polling.h"
#include "support/scripted_prompter.h"
#include "support/temp_database.h"
#include "support/widgets.h"

#include <QApplication>
#include <QDateEdit>
#include <QFile>
#include <QHeaderView>
#include <QTemporaryDir>
#include <QLabel>
#include <QProgressDialog>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

namespace {

// Fixture for each test: a temporary database, a scripted prompter whose recorded texts the tests
// read, and a counter for row ids. Google Test builds a new fixture for every test, so each test
// starts with an empty database and `nextId` back at 1.
class DuplicateWindows : public ::testing::Test {
protected:
    TempDatabase tdb;
    ScriptedPrompter prompter;
    // Shared by `own` and `sub`, so rows of both tables never share a NikkeiID within a test. The
    // last test relies on this: its four `own` calls get ids 1 to 4, which the report callback
    // receives, e.g. "K-003#3".
    int nextId = 1;

    // Adds one own-company labour row with RomuId 1 and no overtime or late-night hours. `normal`
    // is a double so fractional hours such as 7.5 and 1.25 can be stored.
    void own(const QString &project, const QDate &date, const QString &laborer, double normal)
    {
        tdb.exec(QStringLiteral("INSERT INTO T_MrkLaborer (NikkeiID, ExecutionManagementNumber, "
                                "WorkingDate, Laborer, RomuId, NormalTime, OverTime, ShinyaTime) "
                                "VALUES (?, ?, ?, ?, 1, ?, 0, 0)"),
                 {nextId++, project, date, laborer, normal});
    }

    // Adds one subcontracted labour row, which also carries a vendor. Here `normal` is an int, so
    // only whole hours are written.
    void sub(const QString &project, const QDate &date, const QString &vendor,
             const QString &laborer, int normal)
    {
        tdb.exec(QStringLiteral("INSERT INTO T_OutsourcingLaborer (NikkeiID, "
                                "ExecutionManagementNumber, WorkingDate, VendorName, Laborer, "
                                "RomuId, NormalTime, OverTime, ShinyaTime) "
                                "VALUES (?, ?, ?, ?, ?, 1, ?, 0, 0)"),
                 {nextId++, project, date, vendor, laborer, normal});
    }
};

// What the result list showed, read while it was open.
struct Shown {
    QString caption;
    // Recorded so a test can check that the list opens maximised.
    bool maximized = false;
    // False when the period window was hidden while the list was up.
    bool periodVisible = true;
    QStringList titles;
    QList<QStringList> rows;  // data rows 1 .. rowCount-1
    int rowCount = 0;
    // The grid's current row, counted with the title row as row 0.
    int currentRow = 0;
    QStringList prompts;      // what the prompter had recorded when the list became visible
};

// Copies everything a test checks out of an open list. Cells are read with the column first and
// the row second, and row 0 holds the titles.
Shown readResult(TF_RepetitionData *w, QWidget *period, const ScriptedPrompter &prompter)
{
    Shown s;
    s.caption = w->windowTitle();
    s.maximized = w->isMaximized();
    s.periodVisible = period->isVisible();
    // Found by object name. If it is missing, the EXPECT records a failure and only the caption
    // and visibility flags are filled in.
    auto *g = w->findChild<TStrColGrid *>(QStringLiteral("scg_Duplicates"));
    EXPECT_NE(g, nullptr);
    if (!g)
        return s;
    for (int c = 0; c < g->colCount(); ++c)
        s.titles << g->cell(c, 0);
    // Starting at 1 skips the title row, so `rows` ends up with rowCount-1 lists of colCount cells
    // each.
    for (int r = 1; r < g->rowCount(); ++r) {
        QStringList row;
        for (int c = 0; c < g->colCount(); ++c)
            row << g->cell(c, r);
        s.rows << row;
    }
    s.rowCount = g->rowCount();
    s.currentRow = g->row();
    // Captured while the list is open, so a message raised when the search ends is already
    // counted. `search` clears the prompter first, so only this search's prompts appear.
    s.prompts = prompter.texts();
    return s;
}

// Presses "重複ﾃﾞｰﾀ抽出" on a shown period window and returns what the list showed.
Shown search(TF_Repetition &period, ScriptedPrompter &prompter, const QDate &start,
             const QDate &end)
{
    child<QDateEdit>(&period, "dtp_duplicationStart")->setDate(start);
    child<QDateEdit>(&period, "dtp_duplicationEnd")->setDate(end);
    // Without this, prompts from an earlier search in the same test would be read as this one's.
    prompter.clear();
    Shown shown;
    bool seen = false;
    // Registered before the click, because the click does not return while the list is open. The
    // handler reads the list and closes it, which lets the click return.
    whenModal<TF_RepetitionData>([&](TF_RepetitionData *w) {
        shown = readResult(w, &period, prompter);
        seen = true;
        w->close();
    });
    QTest::mouseClick(child<QPushButton>(&period, "bt_duplication"), Qt::LeftButton);
    // If no list appeared, `shown` is returned with its default values.
    EXPECT_TRUE(seen);
    return shown;
}

// Expected header texts in column order. The spacing inside each title is part of the compared
// text.
const QStringList Titles = {QStringLiteral("記入年月日"), QStringLiteral("工 事 番 号"),
                            QStringLiteral("会　社　名"), QStringLiteral("氏　　  名"),
                            QStringLiteral("就 業 時 間")};

// A grid row with all five cells empty, as unused rows appear.
QStringList emptyRow()
{
    return QStringList(5, QString());
}

}  // namespace

TEST_F(DuplicateWindows, PeriodWindowStartsOnTheCurrentMonth)
{
    // Pins today to 10 February 2024 while `clock` lives. The period should then default to the
    // whole month, and 2024 being a leap year makes the end 29 February.
    const FixedClock clock(QDate(2024, 2, 10));
    TF_Repetition period(tdb.db(), prompter);
    EXPECT_EQ(period.windowTitle(), QStringLiteral("労務重複データ確認"));
    // Equal minimum and maximum sizes mean the window cannot be resized.
    EXPECT_EQ(period.minimumSize(), period.maximumSize());

    auto *start = child<QDateEdit>(&period, "dtp_duplicationStart");
    auto *end = child<QDateEdit>(&period, "dtp_duplicationEnd");
    EXPECT_EQ(start->date(), QDate(2024, 2, 1));
    EXPECT_EQ(end->date(), QDate(2024, 2, 29));
    EXPECT_EQ(start->displayFormat(), QStringLiteral("yyyy/MM/dd"));
    EXPECT_TRUE(start->calendarPopup());

    EXPECT_EQ(child<QLabel>(&period, "lb_period")->text(), QStringLiteral("期間選択"));
    EXPECT_EQ(child<QLabel>(&period, "lb_duplicationStart")->text(), QStringLiteral("～"));
    EXPECT_EQ(child<QPushButton>(&period, "bt_duplication")->text(), QStringLiteral("重複ﾃﾞｰﾀ抽出"));
    EXPECT_EQ(child<QPushButton>(&period, "bt_close")->text(), QStringLiteral("閉じる"));
    EXPECT_NE(period.findChild<QWidget *>(QStringLiteral("bv_period")), nullptr);
    // Building the window must not raise any message.
    EXPECT_TRUE(prompter.texts().isEmpty());
}

TEST_F(DuplicateWindows, PeriodIsTypedAndSearchedFromTheKeyboard)
{
    // Dates typed as the office types them, Enter after each, Enter on the search button.
    own(QStringLiteral("K-001"), QDate(2024, 11, 5), QStringLiteral("山田太郎"), 5);
    own(QStringLiteral("K-002"), QDate(2024, 11, 5), QStringLiteral("山田太郎"), 4);
    // Today is December, so the default period would find nothing. Only the typed November period
    // finds the two rows.
    const FixedClock clock(QDate(2024, 12, 10));
    TF_Repetition period(tdb.db(), prompter);
    period.show();
    QApplication::setActiveWindow(&period);
    auto *start = child<QDateEdit>(&period, "dtp_duplicationStart");
    auto *end = child<QDateEdit>(&period, "dtp_duplicationEnd");
    start->setFocus();
    // Typed with slashes here and without them for the end date; both must parse to the intended
    // day.
    QTest::keyClicks(start, QStringLiteral("2024/11/01"));
    QTest::keyClick(start, Qt::Key_Return);
    EXPECT_EQ(start->date(), QDate(2024, 11, 1));
    // Enter moves focus on to the next field instead of searching.
    EXPECT_EQ(QApplication::focusWidget(), end);
    QTest::keyClicks(end, QStringLiteral("20241130"));
    QTest::keyClick(end, Qt::Key_Return);
    EXPECT_EQ(end->date(), QDate(2024, 11, 30));
    auto *searchButton = child<QPushButton>(&period, "bt_duplication");
    // ASSERT because Enter on any other widget would not start the search and the test would wait
    // for nothing.
    ASSERT_EQ(QApplication::focusWidget(), searchButton);

    Shown shown;
    bool seen = false;
    whenModal<TF_RepetitionData>([&](TF_RepetitionData *w) {
        shown = readResult(w, &period, prompter);
        seen = true;
        w->close();
    });
    QTest::keyClick(searchButton, Qt::Key_Return);
    ASSERT_TRUE(seen);
    // The two entries of the typed period, then the empty rows the list was made with.
    EXPECT_EQ(shown.rows.value(0).value(0), QStringLiteral("2024/11/05"));
    EXPECT_EQ(shown.rows.value(1).value(0), QStringLiteral("2024/11/05"));
    // A third, empty data row shows the grid kept its creation-time rows beyond the two entries.
    EXPECT_EQ(shown.rows.value(2), emptyRow());
}

TEST_F(DuplicateWindows, EachSearchShowsAFreshListOfItsPeriod)
{
    // September: one worker split over two projects (5 + 4 hours).
    own(QStringLiteral("K-001"), QDate(2024, 9, 5), QStringLiteral("山田太郎"), 5);
    own(QStringLiteral("K-002"), QDate(2024, 9, 5), QStringLiteral("山田太郎"), 4);
    // October: five entries, more than the grid's rows at creation.
    own(QStringLiteral("K-001"), QDate(2024, 10, 3), QStringLiteral("鈴木一郎"), 7.5);
    own(QStringLiteral("K-002"), QDate(2024, 10, 3), QStringLiteral("鈴木一郎"), 1.25);
    sub(QStringLiteral("K-001"), QDate(2024, 10, 1), QStringLiteral("田中建設"), QStringLiteral("佐藤"), 4);
    sub(QStringLiteral("K-002"), QDate(2024, 10, 1), QStringLiteral("田中建設"), QStringLiteral("佐藤"), 4);
    sub(QStringLiteral("K-003"), QDate(2024, 10, 1), QStringLiteral("田中建設"), QStringLiteral("佐藤"), 4);

    // No clock is needed, since `search` sets both dates.
    TF_Repetition period(tdb.db(), prompter);
    period.show();

    Shown sep = search(period, prompter, QDate(2024, 9, 1), QDate(2024, 9, 30));
    EXPECT_EQ(sep.caption, QStringLiteral("労務重複データ"));
    EXPECT_TRUE(sep.maximized);
    EXPECT_FALSE(sep.periodVisible);
    EXPECT_EQ(sep.titles, Titles);
    EXPECT_EQ(sep.prompts, QStringList{QStringLiteral("検索は終了しました。")});
    // Title plus four data rows; two entries fit without growing.
    ASSERT_EQ(sep.rowCount, 5);  // the rows it was created with are enough
    // Rows 1 and 2 hold the entries, so row 3 is the first empty one.
    EXPECT_EQ(sep.currentRow, 3);  // the empty row below the two entries
    // Sorted because the order within one worker's day is not part of what is checked.
    QList<QStringList> sepRows = sep.rows.mid(0, 2);
    std::sort(sepRows.begin(), sepRows.end());
    EXPECT_EQ(sepRows, (QList<QStringList>{
        {"2024/09/05", "K-001", "自社", "山田太郎", "5"},
        {"2024/09/05", "K-002", "自社", "山田太郎", "4"},
    }));
    // The unused rows 3 and 4 stay empty.
    EXPECT_EQ(sep.rows.mid(2), (QList<QStringList>{emptyRow(), emptyRow()}));

    // The period window is back with the period as left; search again with October.
    EXPECT_TRUE(period.isVisible());
    EXPECT_EQ(child<QDateEdit>(&period, "dtp_duplicationStart")->date(), QDate(2024, 9, 1));
    EXPECT_EQ(child<QDateEdit>(&period, "dtp_duplicationEnd")->date(), QDate(2024, 9, 30));

    Shown oct = search(period, prompter, QDate(2024, 10, 1), QDate(2024, 10, 31));
    // Worked numbers: September's 2 entries fit in the 5 creation rows, but October needs 1 + 5 +
    // 1 = 7, so the grid grows to entries plus title plus one empty row.
    ASSERT_EQ(oct.rowCount, 7);  // title, five entries, one empty row
    EXPECT_EQ(oct.currentRow, 6);
    EXPECT_EQ(oct.rows.last(), emptyRow());
    // Own-company entries first, then the subcontracted ones.
    QList<QStringList> ownRows = oct.rows.mid(0, 2), subRows = oct.rows.mid(2, 3);
    std::sort(ownRows.begin(), ownRows.end());
    std::sort(subRows.begin(), subRows.end());
    EXPECT_EQ(ownRows, (QList<QStringList>{
        {"2024/10/03", "K-001", "自社", "鈴木一郎", "7.5"},
        {"2024/10/03", "K-002", "自社", "鈴木一郎", "1.25"},
    }));
    EXPECT_EQ(subRows, (QList<QStringList>{
        {"2024/10/01", "K-001", "田中建設", "佐藤", "4"},
        {"2024/10/01", "K-002", "田中建設", "佐藤", "4"},
        {"2024/10/01", "K-003", "田中建設", "佐藤", "4"},
    }));

    // A period without duplicates: titles and empty rows, and the message as usual.
    Shown nov = search(period, prompter, QDate(2024, 11, 1), QDate(2024, 11, 30));
    EXPECT_EQ(nov.titles, Titles);
    EXPECT_EQ(nov.rowCount, 5);
    // With no entries the current row is the first data row.
    EXPECT_EQ(nov.currentRow, 1);
    // Back to the 5 creation rows after October's 7, showing that each search builds a fresh list.
    EXPECT_EQ(nov.rows, (QList<QStringList>{emptyRow(), emptyRow(), emptyRow(), emptyRow()}));
    EXPECT_EQ(nov.prompts, QStringList{QStringLiteral("検索は終了しました。")});
}

TEST_F(DuplicateWindows, ModalPeriodWindowComesBackAfterTheListAndClosesOnlyOnClose)
{
    // The main window shows the period window with exec(); hiding it for the list must not
    // end that.
    own(QStringLiteral("K-001"), QDate(2024, 9, 5), QStringLiteral("山田太郎"), 10);
    TF_Repetition period(tdb.db(), prompter);
    child<QDateEdit>(&period, "dtp_duplicationStart")->setDate(QDate(2024, 9, 1));
    child<QDateEdit>(&period, "dtp_duplicationEnd")->setDate(QDate(2024, 9, 30));

    bool periodHiddenDuringList = false;
    int listRows = 0;
    bool periodBack = false;
    // A zero-delay timer fires only once `exec()` below is running its loop, so the click happens
    // inside the modal period window.
    QTimer::singleShot(0, [&] {
        whenModal<TF_RepetitionData>([&](TF_RepetitionData *w) {
            periodHiddenDuringList = !period.isVisible();
            listRows = w->findChild<TStrColGrid *>(QStringLiteral("scg_Duplicates"))->rowCount();
            w->close();
            // Registered only after the list closes, to catch the period window coming back as
            // modal; it is then closed with its own button.
            whenModal<TF_Repetition>([&](TF_Repetition *p) {
                periodBack = true;
                QTest::mouseClick(child<QPushButton>(p, "bt_close"), Qt::LeftButton);
            });
        });
        QTest::mouseClick(child<QPushButton>(&period, "bt_duplication"), Qt::LeftButton);
    });
    // If the chain stalls, this ends `exec()` with -1. That is not QDialog::Rejected (0), so a
    // stall fails the test instead of hanging it.
    QTimer::singleShot(NeverHangMs, &period, [&] { period.done(-1); });  // never hang the test run

    const int result = period.exec();
    EXPECT_TRUE(periodHiddenDuringList);
    EXPECT_EQ(listRows, 5);
    EXPECT_TRUE(periodBack);
    // The close button ends the modal run as rejected.
    EXPECT_EQ(result, QDialog::Rejected);
    EXPECT_FALSE(period.isVisible());
}

TEST_F(DuplicateWindows, DatabaseErrorIsShownAndTheListKeepsWhatWasFound)
{
    own(QStringLiteral("K-001"), QDate(2024, 9, 5), QStringLiteral("山田太郎"), 10);
    // The own-company query still works, but the subcontract query now fails, so the search ends
    // part way.
    tdb.exec(QStringLiteral("DROP TABLE T_OutsourcingLaborer"));

    TF_Repetition period(tdb.db(), prompter);
    period.show();
    Shown shown = search(period, prompter, QDate(2024, 9, 1), QDate(2024, 9, 30));

    // The database error is the only prompt; no "search finished" message comes with it.
    ASSERT_EQ(shown.prompts.size(), 1);
    EXPECT_EQ(prompter.errors(), shown.prompts);
    EXPECT_TRUE(shown.prompts.first().contains(QStringLiteral("T_OutsourcingLaborer"), Qt::CaseInsensitive))
        << shown.prompts.first().toStdString();
    // Rows found before the failure are still listed.
    ASSERT_FALSE(shown.rows.isEmpty());
    EXPECT_EQ(shown.rows.first(),
              (QStringList{"2024/09/05", "K-001", "自社", "山田太郎", "10"}));
    EXPECT_TRUE(period.isVisible());
}

TEST_F(DuplicateWindows, ListOpensAtItsFirstRowsAndSaysPeriodAndCount)
{
    // Sixty entries: more than the maximised window shows.
    for (int day = 1; day <= 30; ++day) {
        own(QStringLiteral("K-001"), QDate(2024, 9, day), QStringLiteral("山田太郎"), 5);
        own(QStringLiteral("K-002"), QDate(2024, 9, day), QStringLiteral("山田太郎"), 4);
    }
    TF_Repetition period(tdb.db(), prompter);
    child<QDateEdit>(&period, "dtp_duplicationStart")->setDate(QDate(2024, 9, 1));
    child<QDateEdit>(&period, "dtp_duplicationEnd")->setDate(QDate(2024, 9, 30));
    period.show();

    QString status;
    int scroll = -1, currentRow = 0, firstShown = -1;
    whenModal<TF_RepetitionData>([&](TF_RepetitionData *w) {
        status = child<QLabel>(w, "lb_Status")->text();
        auto *g = child<TStrColGrid>(w, "scg_Duplicates");
        scroll = g->verticalScrollBar()->value();
        currentRow = g->row();
        firstShown = g->rowAt(0);
        w->close();
    });
    QTest::mouseClick(child<QPushButton>(&period, "bt_duplication"), Qt::LeftButton);
    EXPECT_EQ(status, QStringLiteral("期間 2024/09/01 ～ 2024/09/30　　該当 60 件"));
    EXPECT_EQ(scroll, 0);
    EXPECT_EQ(firstShown, 0) << "the first entry is in view";
    // Rows 1 to 60 hold entries, so row 61 is current even though the view stays scrolled to the
    // top.
    EXPECT_EQ(currentRow, 61) << "the empty row below the entries is current, as always";
}

TEST_F(DuplicateWindows, CancelledSearchShowsNoListAndBringsThePeriodBack)
{
    own(QStringLiteral("K-001"), QDate(2024, 9, 5), QStringLiteral("山田太郎"), 10);
    TF_Repetition period(tdb.db(), prompter);
    child<QDateEdit>(&period, "dtp_duplicationStart")->setDate(QDate(2024, 9, 1));
    child<QDateEdit>(&period, "dtp_duplicationEnd")->setDate(QDate(2024, 9, 30));
    period.show();
    prompter.clear();

    // The search is held up by a lock of the program's own connection until 中止 has been
    // pressed; its progress window exists from the start.
    if (testsOnServer()) {
        tdb.exec(QStringLiteral("BEGIN"));
        tdb.exec(QStringLiteral("LOCK TABLE T_MrkLaborer IN ACCESS EXCLUSIVE MODE"));
    } else {
        tdb.exec(QStringLiteral("BEGIN EXCLUSIVE"));
    }
    bool cancelled = false;
    QTimer poll;
    // Interval 0 runs the check on each pass of the event loop the blocked search keeps spinning.
    // The progress window is found among all widgets by its object name.
    poll.setInterval(0);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        for (QWidget *w : QApplication::allWidgets())
            if (auto *p = qobject_cast<QProgressDialog *>(w); p && p->objectName() == QStringLiteral("pd_Searching")) {
                auto *button = p->findChild<QPushButton *>();
                ASSERT_NE(button, nullptr);
                EXPECT_EQ(button->text(), QStringLiteral("中止"));
                button->click();
                cancelled = true;
                // Releases the lock after cancelling, so the waiting query can return and the
                // click can finish.
                tdb.exec(QStringLiteral("ROLLBACK"));
                // Stopped so the cancel is pressed only once.
                poll.stop();
                return;
            }
    });
    poll.start();
    bool listShown = false;
    QTimer watch;
    // If a list wrongly appears, it is recorded and closed so the click still returns.
    watch.setInterval(5);
    QObject::connect(&watch, &QTimer::timeout, [&] {
        if (auto *w = qobject_cast<TF_RepetitionData *>(QApplication::activeModalWidget()); w && w->isVisible()) {
            listShown = true;
            w->close();
        }
    });
    watch.start();

    QTest::mouseClick(child<QPushButton>(&period, "bt_duplication"), Qt::LeftButton);
    watch.stop();
    EXPECT_TRUE(cancelled);
    EXPECT_FALSE(listShown);
    // A cancelled search must leave the prompter with no text at all.
    EXPECT_TRUE(prompter.texts().isEmpty()) << "no 検索は終了しました。 for a search that did not end";
    EXPECT_TRUE(period.isVisible());
}

TEST_F(DuplicateWindows, AnEntryOpensItsReportTheTitlesSortAndTheListPrintsAndExports)
{
    own(QStringLiteral("K-002"), QDate(2024, 9, 3), QStringLiteral("山田太郎"), 5);  // report 1
    own(QStringLiteral("K-001"), QDate(2024, 9, 3), QStringLiteral("山田太郎"), 4);  // report 2
    own(QStringLiteral("K-003"), QDate(2024, 9, 2), QStringLiteral("佐藤次郎"), 6);  // report 3
    own(QStringLiteral("K-001"), QDate(2024, 9, 2), QStringLiteral("佐藤次郎"), 3);  // report 4
    QStringList opened;
    bool listHiddenWhileOpen = false;
    TF_RepetitionData *list = nullptr;
    // Built directly for September. The callback records "project#id" and whether the list was
    // hidden while a report was open.
    TF_RepetitionData w(tdb.db(), prompter, QDate(2024, 9, 1), QDate(2024, 9, 30), nullptr, nullptr,
                        [&](const QString &project, int id) {
                            opened << project + QLatin1Char('#') + QString::number(id);
                            listHiddenWhileOpen = !list->isVisible();
                        });
    // Set after construction because the callback refers to the list; it runs only later, on Enter
    // or a double click.
    list = &w;
    ASSERT_TRUE(w.FormShow());
    w.show();
    QApplication::setActiveWindow(&w);
    auto *g = child<TStrColGrid>(&w, "scg_Duplicates");
    // Stops at the first row whose date cell is empty, so the trailing empty rows are left out.
    const auto column = [&](int c) {
        QStringList out;
        for (int r = 1; r < g->rowCount() && !g->cell(0, r).isEmpty(); ++r)
            out << g->cell(c, r);
        return out;
    };
    // Both 2 September rows come before the 3 September rows.
    EXPECT_EQ(column(1), (QStringList{"K-003", "K-001", "K-002", "K-001"}));

    // Enter on an entry opens its report; the list steps aside and comes back on the entry.
    g->setFocus();
    g->setCurrentCell(0, 1);
    QTest::keyClick(g, Qt::Key_Return);
    // Row 1 is K-003 on 2 September, report id 3.
    EXPECT_EQ(opened, QStringList{"K-003#3"});
    EXPECT_TRUE(listHiddenWhileOpen);
    EXPECT_TRUE(w.isVisible());
    EXPECT_EQ(g->row(), 1);
    // The empty row below the entries opens nothing.
    g->setCurrentCell(0, 5);
    QTest::keyClick(g, Qt::Key_Return);
    EXPECT_EQ(opened.size(), 1);

    // A click on a title sorts by that column; again, the other way round.
    QHeaderView *header = g->horizontalHeader();
    // Clicks 5 pixels into the section's visible start, at half the header's height.
    const auto clickTitle = [&](int c) {
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                          QPoint(header->sectionViewportPosition(c) + 5, header->height() / 2));
    };
    clickTitle(1);
    EXPECT_EQ(column(1), (QStringList{"K-001", "K-001", "K-002", "K-003"}));
    clickTitle(4);
    // Ascending hours 3 to 6. The next click on the same title reverses this.
    EXPECT_EQ(column(4), (QStringList{"3", "4", "5", "6"}));
    clickTitle(4);
    EXPECT_EQ(column(4), (QStringList{"6", "5", "4", "3"}));

    // A double click on an entry opens the report it shows now.
    const QRect second = g->visualRect(g->model()->index(1, 0));
    QTest::mouseDClick(g->viewport(), Qt::LeftButton, {}, second.center());
    EXPECT_EQ(opened.value(1), QStringLiteral("K-002#1"));

    // Printed and exported in the order shown.
    const TF_RepetitionData::Shown shown = w.shownList();
    EXPECT_EQ(shown.rows.size(), 4);
    EXPECT_EQ(shown.rows.first().value(4), QStringLiteral("6"));
    QTemporaryDir dir;
    // Replaced with an opener that does nothing and reports success, so the export opens nothing.
    setExportedFileOpener([](const QString &) { return true; });
    // Queued file names answer the two save requests in order: the PDF first, then the export. The
    // export's name is given without an extension and `.xlsx` is expected on the file written.
    prompter.files.enqueue(dir.filePath(QStringLiteral("重複.pdf")));
    prompter.files.enqueue(dir.filePath(QStringLiteral("重複")));
    QApplication::setActiveWindow(&w);
    // Ctrl+Shift+P prints the list to the first queued file.
    QTest::keyClick(&w, Qt::Key_P, Qt::ControlModifier | Qt::ShiftModifier);
    child<QPushButton>(&w, "bt_ExcelOut")->click();
    QFile pdf(dir.filePath(QStringLiteral("重複.pdf")));
    ASSERT_TRUE(pdf.open(QIODevice::ReadOnly));
    EXPECT_TRUE(pdf.read(4) == "%PDF");
    QFile xlsx(dir.filePath(QStringLiteral("重複.xlsx")));
    ASSERT_TRUE(xlsx.open(QIODevice::ReadOnly));
    // An xlsx file is a zip archive, so it starts with "PK".
    EXPECT_TRUE(xlsx.read(2) == "PK");
    // Reset so later tests get the normal opener.
    setExportedFileOpener(nullptr);

    // Built from the shown list with a fixed print date, so the page text can be compared exactly.
    DuplicateReport report{
        QDate(2024, 9, 1), QDate(2024, 9, 30), {shown.titles, shown.rows, {}}, QDate(2024, 10, 1)};
    const printing::PaginatedReport pages = printing::paginate(duplicateLayout(report));
    ASSERT_EQ(pages.pages.size(), 1);
    const printing::Page &page = pages.pages.first();
    EXPECT_TRUE(page.contains(QStringLiteral("労務重複データ")));
    EXPECT_TRUE(page.contains(QStringLiteral("期間　2024/09/01～2024/09/30")));
    EXPECT_TRUE(page.contains(QStringLiteral("印刷日　2024/10/01")));
    QStringList hours;
    // Framed cells right of x = 60 with one-character text pick out the hours column here, since
    // every hour value is a single digit.
    for (const printing::PlacedCell &c : page.cells)
        if (c.framed && c.rect.left() > 60 && c.text.size() == 1)
            hours << c.text;
    EXPECT_EQ(hours, (QStringList{"6", "5", "4", "3"}));
}
