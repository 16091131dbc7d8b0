/*
 * Drives the report list dialog through its widgets, as a user would, against the fixture's
 * database and a scripted prompter. Each test opens the window for a project with open(), finds
 * child widgets by object name and clicks grid rows through clickRow(). It then reads the list
 * order back through ids(), which walks the window's record set. Delete tests queue the prompter's
 * answers before clicking, and compare snapshot() before and after to show when nothing was
 * written. Because SetUp() seeds the reports, every expectation is written with the first, second,
 * third and other ids rather than fixed numbers.
 */
#include "support/fault_injector.h"
#include "support/polling.h"
#include "report_fixture.h"

#include "reports/report_list_window.h"

#include <QApplication>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QResizeEvent>
#include <QSet>
#include <QTableView>
#include <QTest>
#include <QTimer>
#include <functional>

namespace {

// The question the prompter records for a delete; tests compare the first question asked against
// it, whether the delete began from the button or from the Delete key.
const QString kQuestion = QStringLiteral("日報データを削除しますか？");

// Seeds two projects and gives tests helpers to open the window and read its state; the ids are
// only known after SetUp(), so tests compare against these fields.
class ReportListWindow : public ReportFixture {
protected:
    // Ids returned by addReport in SetUp(); each test gets fresh ones.
    int first = 0, second = 0, third = 0, other = 0;

    // Project P1 with three reports (newest first: third, second, first), each with two rows in
    // every detail table, and project P2 with one report and its rows.
    void SetUp() override
    {
        first = addReport(QStringLiteral("P1"), QDate(2024, 5, 1), QStringLiteral("土工"));
        second = addReport(QStringLiteral("P1"), QDate(2024, 5, 2), QStringLiteral("型枠工"));
        // first and third share a work type while second has another, which gives the work-type
        // sort something to regroup.
        third = addReport(QStringLiteral("P1"), QDate(2024, 5, 3), QStringLiteral("土工"));
        // P2 gets a single report, which the test on a project's only report depends on.
        other = addReport(QStringLiteral("P2"), QDate(2024, 5, 2));
        for (int id : {first, second, third})
            addDetailRows(id, QStringLiteral("P1"));
        addDetailRows(other, QStringLiteral("P2"));
    }

    // Builds and shows the window for one project; the caller owns it through the returned
    // pointer, so it is destroyed when each test ends. The prompter member is passed in, so every
    // question the window asks lands in prompter.entries.
    std::unique_ptr<TF_NikkeiItiran> open(const QString &project)
    {
        auto w = std::make_unique<TF_NikkeiItiran>(db(), prompter, project, QStringLiteral("市道改良工事"),
                                                   QStringLiteral("山田建設"));
        w->show();
        return w;
    }

    static void clickRow(QWidget &w, int row)
    {
        // The date column sits at visual position 2, after hidden sections, so that visual index
        // is mapped to its logical column before the cell's rectangle is taken.
        auto *grid = child<QTableView>(w, "dbg_NikkeiItiran");
        const int dateColumn = grid->horizontalHeader()->logicalIndex(2);
        const QRect r = grid->visualRect(grid->model()->index(row, dateColumn));
        // visualRect is in viewport coordinates, so the click goes to the viewport and passes
        // through the view's normal selection handling.
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, r.center());
    }

    static QString ids(TF_NikkeiItiran &w)
    {
        QStringList out;
        // Joins the NikkeiID of each row in record order with commas, such as "12,11,10" for three
        // reports listed newest first; tests build the expected string the same way from id().
        const RecordSet &r = w.reportList().records();
        for (int i = 0; i < r.count(); ++i)
            out << RecordSet::displayText(r.value(i, QStringLiteral("NikkeiID")));
        return out.join(QLatin1Char(','));
    }

    // Formats an id the way ids() and the window's id fields show it.
    QString id(int n) const { return QString::number(n); }
};

}  // namespace

TEST_F(ReportListWindow, ShowsTheProjectsReportsNewestFirstWithFiveVisibleColumns)
{
    auto w = open(QStringLiteral("P1"));
    EXPECT_EQ(child<QLabel>(*w, "lb_ProjectTitle")->text(), QStringLiteral("市道改良工事"));
    EXPECT_EQ(child<QLineEdit>(*w, "e_ExecutionManagementNumber")->text(), QStringLiteral("P1"));
    EXPECT_EQ(ids(*w), QStringList({id(third), id(second), id(first)}).join(','));
    // Before any click the current record is the first row, so the id field shows the newest
    // report.
    EXPECT_EQ(child<QLineEdit>(*w, "DB_NikkeiID")->text(), id(third));
    EXPECT_EQ(w->selectedProjectNumber(), QStringLiteral("P1"));

    auto *grid = child<QTableView>(*w, "dbg_NikkeiItiran");
    QHeaderView *h = grid->horizontalHeader();
    QStringList visible;
    // Walks sections in visual order and keeps only those not hidden, giving the titles the user
    // sees from left to right.
    for (int v = 0; v < h->count(); ++v)
        if (!h->isSectionHidden(h->logicalIndex(v)))
            visible << grid->model()->headerData(h->logicalIndex(v), Qt::Horizontal).toString();
    EXPECT_EQ(visible, (QStringList{"作業日", "天気", "工種", "種別", "細別"}));
    // Widths are checked by visual position: 2 is the date column that clickRow uses, and 13 is a
    // column the window sets to 200.
    EXPECT_EQ(grid->columnWidth(h->logicalIndex(2)), 150);
    EXPECT_EQ(grid->columnWidth(h->logicalIndex(13)), 200);

    // A click selects the report for the windows opened from here and for deletion.
    clickRow(*w, 1);
    EXPECT_EQ(w->selectedNikkeiId(), id(second));
    EXPECT_EQ(child<QLineEdit>(*w, "E_NikkeiID")->text(), id(second));
    // The record set's cursor follows the grid, so row 1 is also the current record.
    EXPECT_EQ(w->reportList().records().currentRow(), 1);
}

TEST_F(ReportListWindow, SortByWorkTypeGroupsEachTypeNewestFirst)
{
    auto w = open(QStringLiteral("P1"));
    QTest::mouseClick(child<QRadioButton>(*w, "rb_SortByKousyu"), Qt::LeftButton);
    // "型枠工" (U+578B) sorts after "土工" (U+571F), so it comes first when descending.
    EXPECT_EQ(ids(*w), QStringList({id(second), id(third), id(first)}).join(','));
    // Switching back restores the date order, so the order is applied again on each change of the
    // choice.
    QTest::mouseClick(child<QRadioButton>(*w, "rb_SortByDate"), Qt::LeftButton);
    EXPECT_EQ(ids(*w), QStringList({id(third), id(second), id(first)}).join(','));
}

TEST_F(ReportListWindow, DeletingRemovesTheReportAndAllItsRowsAndListsTheRestFromTheFirst)
{
    auto w = open(QStringLiteral("P1"));
    clickRow(*w, 1);
    // An answer must be queued before the click; with the queue empty the prompter answers No, as
    // in the next test.
    prompter.answers.enqueue(true);
    QTest::mouseClick(child<QPushButton>(*w, "bt_DELETE"), Qt::LeftButton);

    ASSERT_EQ(prompter.entries.size(), 1);
    EXPECT_EQ(prompter.entries.front().text, kQuestion);
    EXPECT_EQ(prompter.entries.front().caption, QStringLiteral("削除確認"));
    EXPECT_EQ(reports(second), 0);
    // Every detail table loses both of second's rows and keeps two rows for each other report,
    // P2's included, so the delete is keyed on the report id alone.
    for (const DetailTable &t : detailTables()) {
        EXPECT_EQ(rows(t.table, second), 0) << qPrintable(t.table);
        for (int kept : {first, third, other})
            EXPECT_EQ(rows(t.table, kept), 2) << qPrintable(t.table);
    }
    EXPECT_EQ(ids(*w), QStringList({id(third), id(first)}).join(','));
    // After the delete the list is read again and the cursor goes to row 0, the newest remaining
    // report, not to the row below the deleted one.
    EXPECT_EQ(w->reportList().records().currentRow(), 0);
    EXPECT_EQ(w->selectedNikkeiId(), id(third));
}

TEST_F(ReportListWindow, AnsweringNoChangesNothing)
{
    auto w = open(QStringLiteral("P1"));
    // Taken before the click so that any write caused by the delete attempt would show as a
    // difference.
    const QString before = snapshot();
    clickRow(*w, 2);
    QTest::mouseClick(child<QPushButton>(*w, "bt_DELETE"), Qt::LeftButton);  // unscripted: No
    EXPECT_EQ(prompter.texts(), QStringList{kQuestion});
    EXPECT_EQ(snapshot(), before);
}

TEST_F(ReportListWindow, TheReportToDeleteStaysHighlightedWhileAskedAndAfterNo)
{
    auto w = open(QStringLiteral("P1"));
    auto *grid = child<QTableView>(*w, "dbg_NikkeiItiran");
    clickRow(*w, 1);  // the second report, 2024/05/02
    int highlightedWhileAsked = -1;
    QString idWhileAsked;
    // Runs while the question is open, before it is answered, so the grid's selection can be read
    // while the box is up.
    prompter.whileAsking = [&](const ScriptedPrompter::Entry &) {
        const QModelIndexList rows = grid->selectionModel()->selectedRows();
        // -1 stands for anything but exactly one selected row at that moment.
        highlightedWhileAsked = rows.size() == 1 ? rows.front().row() : -1;
        idWhileAsked = w->selectedNikkeiId();
    };
    QTest::mouseClick(child<QPushButton>(*w, "bt_DELETE"), Qt::LeftButton);  // unscripted: No

    ASSERT_EQ(prompter.entries.size(), 1);
    const ScriptedPrompter::Entry &asked = prompter.entries.front();
    // A deleting question: No is the default, and the box names the report's date.
    EXPECT_TRUE(asked.defaultNo);
    EXPECT_EQ(asked.detail, QStringLiteral("削除する日報：2024/05/02"));
    EXPECT_EQ(highlightedWhileAsked, 1);
    EXPECT_EQ(idWhileAsked, id(second));
    // After No the grid still has row 1 selected and the same report is current.
    EXPECT_EQ(grid->selectionModel()->selectedRows().value(0).row(), 1);
    EXPECT_EQ(w->selectedNikkeiId(), id(second));
}

TEST_F(ReportListWindow, TheOnlyReportOfAProjectIsNotDeleted)
{
    auto w = open(QStringLiteral("P2"));
    const QString before = snapshot();
    // A yes is queued so that a delete question would go on to delete; the only text recorded is
    // the refusal notice instead, and the data is unchanged.
    prompter.answers.enqueue(true);
    QTest::mouseClick(child<QPushButton>(*w, "bt_DELETE"), Qt::LeftButton);
    EXPECT_EQ(prompter.texts(),
              QStringList{QStringLiteral("削除対象が１件の場合はメイン画面で工事を削除してください。")});
    EXPECT_EQ(snapshot(), before);
}

TEST_F(ReportListWindow, ADeleteThatFailsHalfWayDeletesNothing)
{
    // The report row and two detail tables are deleted before this table refuses.
    FaultInjector fault(tdb.db(), QStringLiteral("T_ExistsQualificationPerson"), FaultInjector::Kind::Delete, 1);
    auto w = open(QStringLiteral("P1"));
    const QString before = snapshot();
    clickRow(*w, 1);
    prompter.answers.enqueue(true);
    QTest::mouseClick(child<QPushButton>(*w, "bt_DELETE"), Qt::LeftButton);

    // The report row and the two detail tables deleted before the refusal all come back, so the
    // delete is undone as a whole.
    EXPECT_EQ(snapshot(), before);
    ASSERT_EQ(prompter.messages().size(), 1);
    const QString msg = prompter.messages().front();
    // The message begins with the same text the store gives for a failed read, then adds the
    // engine's reason.
    EXPECT_TRUE(msg.startsWith(QStringLiteral("無効な状態　データベース接続が無効です。\n"))) << qPrintable(msg);
    // The engine's reason, in words the user knows: no table's name.
    EXPECT_TRUE(msg.contains(QStringLiteral("injected fault"))) << qPrintable(msg);
    EXPECT_FALSE(msg.contains(QStringLiteral("T_ExistsQualificationPerson"))) << qPrintable(msg);
    // The list is read again after the failure and shows all three reports, with the cursor back
    // on row 0.
    EXPECT_EQ(ids(*w), QStringList({id(third), id(second), id(first)}).join(','));
    EXPECT_EQ(w->reportList().records().currentRow(), 0);
}

TEST_F(ReportListWindow, ResizingReReadsTheListAndResetsTheWidths)
{
    auto w = open(QStringLiteral("P1"));
    auto *grid = child<QTableView>(*w, "dbg_NikkeiItiran");
    const int dateColumn = grid->horizontalHeader()->logicalIndex(2);
    // Narrows the date column and adds a report behind the window's back, so that a width reset
    // and a re-read can each be seen.
    grid->setColumnWidth(dateColumn, 40);
    const int added = addReport(QStringLiteral("P1"), QDate(2024, 6, 1));

    // The window system putting the maximised list back to full size (as after the editor closes)
    // keeps the selected report; only the widths are reset.
    clickRow(*w, 1);
    // The window was shown maximised, which the first resize relies on.
    ASSERT_TRUE(w->isMaximized());
    // A resize event from a slightly shorter old size to the current one, sent directly, stands
    // for the window system restoring the maximised window.
    QResizeEvent fullSize(w->size(), w->size() - QSize(0, 20));
    QApplication::sendEvent(w.get(), &fullSize);
    // Polled, because the width may be reset only after the event has returned.
    EXPECT_EVENTUALLY_EQ(grid->columnWidth(dateColumn), 150);
    EXPECT_EQ(w->selectedNikkeiId(), id(second));
    // Still three: this resize did not read the list again, so the added report is not listed yet.
    EXPECT_EQ(w->reportList().records().count(), 3);

    grid->setColumnWidth(dateColumn, 40);
    // A real size change of the normal window does read the list again; the count reaching four
    // shows it.
    w->showNormal();
    w->resize(w->width() / 2, w->height() / 2);
    EXPECT_EVENTUALLY_EQ(w->reportList().records().count(), 4);
    // After that re-read the added report, dated 2024/06/01 and so the newest, is current rather
    // than second.
    EXPECT_EQ(w->selectedNikkeiId(), id(added));
    EXPECT_EQ(grid->columnWidth(dateColumn), 150);
}

TEST_F(ReportListWindow, HiddenForAChildWindowTheModalListComesBackReReadAndStaysOpen)
{
    // The main window runs the list with exec(); hiding it for the editor must not end that.
    TF_NikkeiItiran w(db(), prompter, QStringLiteral("P1"), QStringLiteral("市道改良工事"),
                      QStringLiteral("山田建設"));
    // What each child round records: whether the list was hidden while the child ran, whether the
    // list became the active modal widget again, and the selection and row count at that point.
    struct Seen {
        bool hiddenDuringChild = false;
        bool modalAfter = false;
        QString selectedAfter;
        int countAfter = 0;
    };
    Seen editorRound, sheetRound;
    int added = 0;

    // Opens a child window from the list as a button would; `closing` runs as the child closes.
    auto openChild = [&](Seen &seen, std::function<void()> closing, std::function<void()> next) {
        // runHidden is given the work to run while the list is hidden; its first step checks that
        // the list is indeed not visible.
        w.runHidden([&w, &seen, closing, next] {
            seen.hiddenDuringChild = !w.isVisible();
            QDialog child(&w);
            // Runs on the child's own event loop, once exec() has started, then accepts the child
            // to end that loop.
            QTimer::singleShot(0, &child, [&child, closing] {
                closing();
                child.accept();
            });
            child.exec();
            // Once the list is modal again, read what it shows and go on.
            auto *poll = new QTimer(&w);
            QObject::connect(poll, &QTimer::timeout, [&w, &seen, poll, next] {
                if (!w.isVisible() || QApplication::activeModalWidget() != &w)
                    return;
                poll->stop();
                seen.modalAfter = true;
                seen.selectedAfter = w.selectedNikkeiId();
                seen.countAfter = w.reportList().records().count();
                // next starts the following round or clicks Close, so the rounds chain inside the
                // list's own exec().
                next();
            });
            poll->start(10);
        });
    };

    // Posted so that it runs only once w.exec() below has started its loop.
    QTimer::singleShot(0, &w, [&] {
        // The editor: moved to the second report, a report was added meanwhile.
        openChild(
            editorRound,
            [&] {
                // The added report is dated 2024/04/01, the oldest, and showAgain names second as
                // the report the list goes back to.
                added = addReport(QStringLiteral("P1"), QDate(2024, 4, 1));
                w.showAgain(id(second));
            },
            [&] {
                // The attendance sheet window: it does not name a report.
                openChild(sheetRound, [] {}, [&] {
                    QTest::mouseClick(child<QPushButton>(w, "bt_Close"), Qt::LeftButton);
                });
            });
    });
    QTimer::singleShot(NeverHangMs, &w, [&] { w.done(-1); });  // never hang the test run

    // Close ends the dialog as Rejected; the time-out ends it with -1 and fails this check.
    EXPECT_EQ(w.exec(), QDialog::Rejected);
    EXPECT_TRUE(editorRound.hiddenDuringChild);
    EXPECT_TRUE(editorRound.modalAfter);
    EXPECT_EQ(editorRound.selectedAfter, id(second));
    // Four reports: the one added while the editor was open is listed after the re-read.
    EXPECT_EQ(editorRound.countAfter, 4);
    EXPECT_TRUE(sheetRound.hiddenDuringChild);
    EXPECT_TRUE(sheetRound.modalAfter);
    // The sheet round names no report, so the list comes back on its first row, the newest report.
    EXPECT_EQ(sheetRound.selectedAfter, id(third));
    EXPECT_FALSE(w.isVisible());
}

TEST_F(ReportListWindow, TheKeyboardLeavesTheListForTheOrderAndTheButtonsAndDeleteAsks)
{
    auto w = open(QStringLiteral("P1"));
    // Key events go to the focus widget of the active window, so the window is made active before
    // focus is moved.
    QApplication::setActiveWindow(w.get());
    auto *grid = child<QTableView>(*w, "dbg_NikkeiItiran");
    clickRow(*w, 1);
    grid->setFocus();

    // Tab and Shift+Tab leave the list; going on with Tab reaches "削　除" and the order choice.
    QTest::keyClick(grid, Qt::Key_Tab);
    EXPECT_FALSE(grid == w->focusWidget() || grid->isAncestorOf(w->focusWidget()));
    EXPECT_EQ(w->selectedNikkeiId(), id(second));
    QSet<QString> reached;
    // At most twelve Tab presses, stopping early if nothing has focus, collecting the object name
    // of each widget reached.
    for (int i = 0; i < 12 && w->focusWidget(); ++i) {
        reached << w->focusWidget()->objectName();
        QTest::keyClick(w->focusWidget(), Qt::Key_Tab);
    }
    EXPECT_TRUE(reached.contains(QStringLiteral("bt_DELETE")));
    EXPECT_TRUE(reached.contains(QStringLiteral("rb_SortByDate"))
                || reached.contains(QStringLiteral("rb_SortByKousyu")));
    grid->setFocus();
    QTest::keyClick(grid, Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_NE(w->focusWidget(), grid);

    // Delete on a report asks as "削　除" does.
    grid->setFocus();
    prompter.answers.enqueue(true);
    QTest::keyClick(grid, Qt::Key_Delete);
    ASSERT_EQ(prompter.entries.size(), 1);
    EXPECT_EQ(prompter.entries.front().text, kQuestion);
    EXPECT_EQ(reports(second), 0);
    EXPECT_EQ(ids(*w), QStringList({id(third), id(first)}).join(','));
    // The delete button shows its key combination in its tooltip.
    EXPECT_EQ(child<QPushButton>(*w, "bt_DELETE")->toolTip(), QStringLiteral("Ctrl+Shift+D"));
}
