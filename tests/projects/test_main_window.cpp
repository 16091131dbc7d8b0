// The main window driven like a user: the list, its colours, the detail boxes, the empty-list
// messages and the deletion of a project.

#include "common/prompter.h"
#include "db/db.h"
#include "support/fault_injector.h"
#include "support/fixtures.h"
#include "support/polling.h"
#include "summaries/labour_summary_window.h"
#include "projects/main_window.h"
#include "reports/report_list_window.h"
#include "labour_check/duplicate_windows.h"
#include "support/scripted_prompter.h"

#include <QAccessible>
#include <QApplication>
#include <QCheckBox>
#include <QTimer>
#include <QDir>
#include <QTemporaryDir>
#include <QHeaderView>
#include <QImage>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTableView>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// This is the exact question every deletion asks first, compared against the prompter's entries in
// several tests below.
const QString DeleteQuestion = QStringLiteral("選択されたデータは二度と戻りません。本当に削除していいですか?");

// Reads the numbers from the window's record set in its current row order rather than from the
// grid, so it reflects sorting and filtering.
QStringList listedNumbers(TF_Main &w)
{
    QStringList out;
    const RecordSet &rows = w.projectList().rows();
    for (int r = 0; r < rows.count(); ++r)
        out << rows.value(r, QStringLiteral("ExecutionManagementNumber")).toString();
    return out;
}

// Grabs the grid's viewport as an image and samples a pixel inside the first cell of the row,
// which gives the cell's background colour.
QColor cellColour(QTableView *grid, int row)
{
    const QImage img = grid->viewport()->grab().toImage();
    const QRect rect = grid->visualRect(grid->model()->index(row, 0));
    // Right end of the first cell, clear of its text.
    return img.pixelColor(rect.right() - 4, rect.center().y());
}

} // namespace

TEST(MainWindow, GridColumnsTitlesAndDetailBoxesFollowTheCurrentRow)
{
    TempDatabase t;
    // Arguments after the number: finished flag, client name and project title. The client and
    // title reappear in the detail boxes checked after the click below.
    addProject(t, QStringLiteral("A-1"), 0, QStringLiteral("東和建設"), QStringLiteral("配管工事"));
    addProject(t, QStringLiteral("A-2"), 0, QStringLiteral("北陸電機"), QStringLiteral("空調工事"));
    ScriptedPrompter prompter;
    TF_Main w(t.db(), prompter);
    EXPECT_EQ(w.windowTitle(), QStringLiteral("工事日報"));
    // Of the minimise and maximise hints, only maximise is set.
    EXPECT_EQ(w.windowFlags() & Qt::WindowMinMaxButtonsHint, Qt::WindowMaximizeButtonHint);
    EXPECT_TRUE(prompter.entries.isEmpty());

    auto *grid = child<QTableView>(w, "dbg_Main");
    const QStringList titles{"工事番号", "工事種別", "客先名", "工事件名", "納入先", "着工",
                             "竣工", "備考", "工事完了", "現場代理人", "会社名"};
    ASSERT_EQ(grid->model()->columnCount(), titles.size());
    for (int c = 0; c < titles.size(); ++c) {
        EXPECT_EQ(grid->model()->headerData(c, Qt::Horizontal).toString(), titles.at(c));
        // The model has all eleven columns, but only the first four are visible.
        EXPECT_EQ(grid->isColumnHidden(c), c >= 4) << c;
    }
    // The four visible columns start at these pixel widths before any window resize.
    const int widths[] = {200, 328, 300, 500};
    for (int c = 0; c < 4; ++c)
        EXPECT_EQ(grid->columnWidth(c), widths[c]);

    // The first row is current at start. Company, dates and remarks are not passed to addProject,
    // so they come from what it stores by default.
    EXPECT_EQ(w.currentProjectNumber(), QStringLiteral("A-1"));
    EXPECT_EQ(child<QLineEdit>(w, "dbe_EMNumber")->text(), QStringLiteral("A-1"));
    EXPECT_EQ(w.currentCompanyName(), QStringLiteral("山田工業"));
    // Dates in the detail boxes are shown as yyyy/MM/dd.
    EXPECT_EQ(child<QLineEdit>(w, "dbe_Koji_Start")->text(), QStringLiteral("2024/04/01"));
    EXPECT_EQ(child<QLineEdit>(w, "dbe_Koji_End")->text(), QStringLiteral("2024/09/30"));
    EXPECT_EQ(child<QPlainTextEdit>(w, "DBM_Biko")->toPlainText(), QStringLiteral("一行目\n二行目"));
    // The detail boxes only show the project: read-only in normal text, never reached by Tab.
    for (const char *name : {"dbe_ExecutionManagementNumber", "dbe_ClientName", "dbe_Koji_End"}) {
        auto *box = child<QLineEdit>(w, name);
        EXPECT_TRUE(box->isEnabled() && box->isReadOnly()) << name;
        // Clearing Qt::TabFocus takes the box out of the Tab order while it stays enabled and
        // selectable.
        EXPECT_EQ(box->focusPolicy() & Qt::TabFocus, 0) << name;
    }
    auto *biko = child<QPlainTextEdit>(w, "DBM_Biko");
    EXPECT_TRUE(biko->isReadOnly());
    EXPECT_EQ(biko->focusPolicy() & Qt::TabFocus, 0);

    // Clicking the second row moves the current project.
    w.show();
    // The window must be shown so visualRect gives real positions. The click lands in the middle
    // of row 1, column 1.
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->visualRect(grid->model()->index(1, 1)).center());
    EXPECT_EQ(w.currentProjectNumber(), QStringLiteral("A-2"));
    EXPECT_EQ(w.currentProjectTitle(), QStringLiteral("空調工事"));
    EXPECT_EQ(child<QLineEdit>(w, "dbe_ClientName")->text(), QStringLiteral("北陸電機"));
    // The record set's current row follows the grid's selection.
    EXPECT_EQ(w.projectList().rows().currentRow(), 1);

    // The row indicator marks the current row, and only it.
    QHeaderView *indicator = grid->verticalHeader();
    // The vertical header is grabbed as an image. The middle of the current row's section must be
    // dark (lightness below 100), and another row's middle light (above 150).
    const QImage marks = indicator->grab().toImage();
    const auto middleOf = [&](int row) {
        return marks.pixelColor(indicator->width() / 2,
                                indicator->sectionViewportPosition(row) + indicator->sectionSize(row) / 2);
    };
    EXPECT_LT(middleOf(1).lightness(), 100);
    EXPECT_GT(middleOf(0).lightness(), 150);
}

TEST(MainWindow, FinishedProjectsAppearLimeGreenOnlyWhenAskedForAndSelectionWins)
{
    TempDatabase t;
    addProject(t, QStringLiteral("A"));
    // B is finished, so it stays out of the list until chk_ShowEnd is ticked.
    addProject(t, QStringLiteral("B"), 1);
    addProject(t, QStringLiteral("C"));
    ScriptedPrompter prompter;
    TF_Main w(t.db(), prompter);
    w.show();
    auto *grid = child<QTableView>(w, "dbg_Main");
    auto *showEnd = child<QCheckBox>(w, "chk_ShowEnd");
    EXPECT_FALSE(showEnd->isChecked());
    EXPECT_EQ(showEnd->focusPolicy() & Qt::TabFocus, 0);
    EXPECT_EQ(showEnd->toolTip(), QStringLiteral("Ctrl+Shift+F"));  // its key instead
    EXPECT_EQ(listedNumbers(w), (QStringList{"A", "C"}));

    // A column the user widened keeps its width when the list is re-read.
    grid->horizontalHeader()->resizeSection(1, 250);
    QTest::mouseClick(showEnd, Qt::LeftButton);
    EXPECT_EQ(listedNumbers(w), (QStringList{"A", "B", "C"}));
    EXPECT_EQ(grid->columnWidth(1), 250);
    EXPECT_TRUE(grid->isColumnHidden(4));

    // Ticked by a program or through the accessibility interface (screen readers, UI automation)
    // instead of a click, the box re-reads the list too.
    showEnd->setChecked(false);
    EXPECT_EQ(listedNumbers(w), (QStringList{"A", "C"}));
    QAccessibleInterface *accessible = QAccessible::queryAccessibleInterface(showEnd);
    ASSERT_TRUE(accessible && accessible->actionInterface());
    // toggleAction goes through Qt's accessibility layer, as a screen reader would.
    accessible->actionInterface()->doAction(QAccessibleActionInterface::toggleAction());
    EXPECT_TRUE(showEnd->isChecked());
    EXPECT_EQ(listedNumbers(w), (QStringList{"A", "B", "C"}));

    // Pure green is the colour of a finished project's cell.
    const QColor lime(0, 255, 0);
    // After the re-read, row 0 is current, so it shows the selection colours whatever its state.
    EXPECT_NE(cellColour(grid, 0), lime);  // running and selected
    EXPECT_EQ(cellColour(grid, 1), lime);  // finished
    EXPECT_NE(cellColour(grid, 2), lime);  // running

    // The selected finished project shows the highlight colours, not lime.
    w.projectList().rows().setCurrentRow(1);
    EXPECT_EQ(w.currentProjectNumber(), QStringLiteral("B"));
    const QColor selected = cellColour(grid, 1);
    EXPECT_NE(selected, lime);
    // Either highlight colour passes, since the window may or may not be active when it is
    // grabbed.
    EXPECT_TRUE(selected == grid->palette().color(QPalette::Active, QPalette::Highlight)
                || selected == grid->palette().color(QPalette::Inactive, QPalette::Highlight));
    // Rows 0 and 2 are both running and unselected, so they must paint the same.
    EXPECT_EQ(cellColour(grid, 0), cellColour(grid, 2));  // neither painted

    QTest::mouseClick(showEnd, Qt::LeftButton);
    EXPECT_EQ(listedNumbers(w), (QStringList{"A", "C"}));
}

TEST(MainWindow, ColumnsFitTheWindowAndATitleClickSortsTheList)
{
    TempDatabase t;
    addProject(t, QStringLiteral("10"), 0, QStringLiteral("東和建設"));
    addProject(t, QStringLiteral("2"), 0, QStringLiteral("北陸電機"));
    addProject(t, QStringLiteral("9"), 1, QStringLiteral("青山商事"));
    ScriptedPrompter prompter;
    TF_Main w(t.db(), prompter);
    // Clears any maximised or minimised state so that resize sets the size these checks measure.
    w.setWindowState(Qt::WindowNoState);
    w.resize(1280, 720);
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    auto *grid = child<QTableView>(w, "dbg_Main");
    QHeaderView *header = grid->horizontalHeader();
    // Column 3 is the last visible one, so its right edge is where the visible columns end.
    const auto rightEdge = [&] { return header->sectionViewportPosition(3) + header->sectionSize(3); };

    // The title takes the width left, and a good part of it, at 1280x720.
    EXPECT_EQ(rightEdge(), grid->viewport()->width());
    EXPECT_GE(grid->columnWidth(3), grid->viewport()->width() / 3);

    // Widths the user sets stay, through resizing the window and re-reading the list.
    header->resizeSection(0, 120);
    // The viewport width is recorded so the check after the resize can tell the window has grown.
    const int narrower = grid->viewport()->width();
    w.resize(1600, 900);
    // The new size reaches the grid only through later events, so the check is polled until it
    // holds.
    EXPECT_EVENTUALLY_TRUE(grid->viewport()->width() > narrower && rightEdge() == grid->viewport()->width());
    EXPECT_EQ(grid->columnWidth(0), 120);

    // The list comes in project-number order (as text); a title click sorts by that column, a
    // second click the other way round; the current project stays current.
    EXPECT_EQ(listedNumbers(w), (QStringList{"10", "2"}));
    child<QCheckBox>(w, "chk_ShowEnd")->setChecked(true);
    EXPECT_EQ(listedNumbers(w), (QStringList{"10", "2", "9"}));
    // Makes "2" current, so the checks below can show the current project surviving a sort.
    w.projectList().rows().setCurrentRow(1);
    const auto clickTitle = [&](int column) {
        // Clicks 10 px into the header section, clear of its edges.
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                          QPoint(header->sectionViewportPosition(column) + 10, header->height() / 2));
    };
    clickTitle(2);
    // Column 2 is the client name. Ascending: 北陸 (2), 東和 (10), 青山 (9). Project "2" moves to row 0
    // and the selection moves with it.
    EXPECT_EQ(listedNumbers(w), (QStringList{"2", "10", "9"}));  // 北陸, 東和, 青山 in character order
    EXPECT_EQ(w.currentProjectNumber(), QStringLiteral("2"));
    EXPECT_EQ(grid->selectionModel()->selectedRows().value(0).row(), 0);
    clickTitle(2);
    // A second click reverses the order: 9, 10, 2, and the selection follows "2" to row 2.
    EXPECT_EQ(listedNumbers(w), (QStringList{"9", "10", "2"}));
    EXPECT_EQ(grid->selectionModel()->selectedRows().value(0).row(), 2);

    // The chosen order outlasts a re-read; the project the user was on stays current.
    child<QCheckBox>(w, "chk_ShowEnd")->setChecked(false);
    // The descending client order survives the re-read: with 9 hidden, 東和 (10) still comes before
    // 北陸 (2).
    EXPECT_EQ(listedNumbers(w), (QStringList{"10", "2"}));
    EXPECT_EQ(w.currentProjectNumber(), QStringLiteral("2"));
    // When it is no longer listed, the first row shown is current.
    child<QCheckBox>(w, "chk_ShowEnd")->setChecked(true);
    // find returns the row holding "9", which becomes current just before the box hides finished
    // projects.
    w.projectList().rows().setCurrentRow(
        w.projectList().rows().find(QStringLiteral("ExecutionManagementNumber"), "9"));
    child<QCheckBox>(w, "chk_ShowEnd")->setChecked(false);
    // "9" is no longer listed, so the first row in the kept order, "10", becomes current.
    EXPECT_EQ(w.currentProjectNumber(), listedNumbers(w).first());
}

TEST(MainWindow, AnEmptyListFitsItsColumnsToo)
{
    // A new office's first start: no projects yet, the four titles fill the width, no scroll bar.
    TempDatabase t;
    ScriptedPrompter prompter;
    TF_Main w(t.db(), prompter);
    w.setWindowState(Qt::WindowNoState);
    w.resize(1280, 720);
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    auto *grid = child<QTableView>(w, "dbg_Main");
    QHeaderView *header = grid->horizontalHeader();
    // Even with no rows, column 3 stretches to the viewport's right edge, which is why no
    // horizontal scroll bar appears.
    EXPECT_EQ(header->sectionViewportPosition(3) + header->sectionSize(3), grid->viewport()->width());
    EXPECT_FALSE(grid->horizontalScrollBar()->isVisible());
}

TEST(MainWindow, EmptyListRefusesWithItsMessages)
{
    TempDatabase t;
    ScriptedPrompter prompter;
    TF_Main w(t.db(), prompter);
    EXPECT_TRUE(w.currentProjectNumber().isEmpty());

    // Each button is paired with the only message it may show when the list is empty.
    const struct {
        const char *button;
        QString message;
    } cases[] = {
        {"bt_KojiEdit", QStringLiteral("修正できる工事データはありません")},
        {"bt_KojiSELECT", QStringLiteral("現場データはありません")},
    };
    for (const auto &c : cases) {
        prompter.clear();
        QTest::mouseClick(child<QPushButton>(w, c.button), Qt::LeftButton);
        EXPECT_EQ(prompter.texts(), QStringList{c.message}) << c.button;
        // After its message, the button must leave no dialog open.
        EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    }

    prompter.clear();
    // The deletion question comes before the empty-list check, so it is answered Yes and the
    // refusal follows it.
    prompter.answers.enqueue(true);
    QTest::mouseClick(child<QPushButton>(w, "bt_KojiDlete"), Qt::LeftButton);
    EXPECT_EQ(prompter.texts(), (QStringList{DeleteQuestion, QStringLiteral("削除対象工事を選択して下さい。")}));
}

TEST(MainWindow, OpensWithAnEmptyListWhenTheDatabaseIsNotOpen)
{
    ScriptedPrompter prompter;
    TF_Main w(QSqlDatabase(), prompter);
    // A default QSqlDatabase is not open. The window must start quietly with an empty list and no
    // error of its own.
    EXPECT_TRUE(prompter.errors().isEmpty()) << "start-up has already reported why the database is not open";
    EXPECT_TRUE(w.projectList().rows().isEmpty());

}

TEST(MainWindow, WithoutADatabaseTheDataButtonsSaySoAtOnce)
{
    // Start-up could not open the database: here its file is missing.
    QTemporaryDir dir;
    // The database file sits under a fresh temporary directory and does not exist, so open()
    // throws DbError. The module's handle is then passed to the window unopened.
    DataModule module({dir.filePath(QStringLiteral("DB/Sitelog_DB.db")), QStringLiteral("KTB7390")},
                      QStringLiteral("no_database_test"));
    EXPECT_THROW(module.open(), DbError);
    ScriptedPrompter prompter;
    TF_Main w(module.db(), prompter);
    EXPECT_TRUE(prompter.entries.isEmpty());

    // Every button that reads or writes data, and the finished-projects box, must answer at once
    // with the same two-line message.
    for (const char *name : {"bt_KojiNew", "bt_KojiEdit", "bt_KojiSELECT", "bt_LaborCost",
                             "bt_LaborDuplication", "bt_KojiDlete", "chk_ShowEnd"}) {
        SCOPED_TRACE(name);
        prompter.clear();
        // No form opens: one that did is reported and closed.
        QTimer formOpened;
        QObject::connect(&formOpened, &QTimer::timeout, [] {
            if (QWidget *m = QApplication::activeModalWidget()) {
                ADD_FAILURE() << "a window opened: " << m->objectName().toStdString();
                m->close();
            }
        });
        formOpened.start(0);
        QTest::mouseClick(child<QAbstractButton>(w, name), Qt::LeftButton);
        formOpened.stop();
        // Exactly one message in two lines: the fixed first line, then one naming SITELOG_DB, the
        // file's native path and the --init-db option.
        ASSERT_EQ(prompter.entries.size(), 1);
        const QStringList lines = prompter.entries.front().text.split(QLatin1Char('\n'));
        ASSERT_EQ(lines.size(), 2);
        EXPECT_EQ(lines.at(0), QStringLiteral("データベースに接続されていません。"));
        EXPECT_TRUE(lines.at(1).contains(QStringLiteral("SITELOG_DB")));
        EXPECT_TRUE(lines.at(1).contains(QDir::toNativeSeparators(module.settings().path)));
        EXPECT_TRUE(lines.at(1).contains(QStringLiteral("--init-db")));
    }
    EXPECT_TRUE(w.projectList().rows().isEmpty());
}

TEST(MainWindow, AnsweringNoToTheDeletionQuestionChangesNothing)
{
    TempDatabase t;
    addProjectWithReports(t, QStringLiteral("D-1"));
    ScriptedPrompter prompter;
    TF_Main w(t.db(), prompter);
    // No is answered, so the deletion must stop after its question.
    prompter.answers.enqueue(false);
    QTest::mouseClick(child<QPushButton>(w, "bt_KojiDlete"), Qt::LeftButton);

    ASSERT_EQ(prompter.entries.size(), 2);
    EXPECT_EQ(prompter.entries.at(0).kind, ScriptedPrompter::Entry::Question);
    EXPECT_EQ(prompter.entries.at(0).caption, QStringLiteral("工事削除"));
    EXPECT_EQ(prompter.entries.at(0).text, DeleteQuestion);
    // No is the default answer, and the box names the project that would go.
    EXPECT_TRUE(prompter.entries.at(0).defaultNo);
    EXPECT_EQ(prompter.entries.at(0).detail,
              QStringLiteral("削除する工事：D-1　配管工事\nこの工事の日報もすべて削除されます。"));
    EXPECT_EQ(prompter.entries.at(1).text, QStringLiteral("削除は取り消しました。"));
    // Per-table row counts for D-1 match what addProjectWithReports made, so nothing was removed
    // anywhere.
    EXPECT_EQ(rowsInAllTables(t, QStringLiteral("D-1")), (QList<int>{1, 2, 3, 3, 3, 3}));
    EXPECT_EQ(listedNumbers(w), QStringList{"D-1"});
}

TEST(MainWindow, DeletingTheSelectedProjectRemovesItsRowsAndSelectsTheFirst)
{
    TempDatabase t;
    addProject(t, QStringLiteral("A"));
    addProjectWithReports(t, QStringLiteral("D-1"));
    addProject(t, QStringLiteral("Z"), 1);
    ScriptedPrompter prompter;
    TF_Main w(t.db(), prompter);
    // Ticking the box lists finished Z as well, so the rows are A, D-1 and Z and row 1 is D-1.
    QTest::mouseClick(child<QCheckBox>(w, "chk_ShowEnd"), Qt::LeftButton);
    w.projectList().rows().setCurrentRow(1);
    ASSERT_EQ(w.currentProjectNumber(), QStringLiteral("D-1"));

    prompter.answers.enqueue(true);
    QTest::mouseClick(child<QPushButton>(w, "bt_KojiDlete"), Qt::LeftButton);
    // A successful deletion shows only the question and no message after it.
    EXPECT_EQ(prompter.texts(), QStringList{DeleteQuestion});  // no message on success
    EXPECT_EQ(rowsInAllTables(t, QStringLiteral("D-1")), (QList<int>{0, 0, 0, 0, 0, 0}));
    // The box is still ticked, so finished Z stays listed, and the first row, A, becomes current.
    EXPECT_EQ(listedNumbers(w), (QStringList{"A", "Z"}));  // finished ones stay listed
    EXPECT_EQ(w.currentProjectNumber(), QStringLiteral("A"));
}

TEST(MainWindow, FailedDeletionKeepsEverythingAndTellsWhatFailed)
{
    TempDatabase t;
    addProjectWithReports(t, QStringLiteral("D-1"));
    addProject(t, QStringLiteral("E-1"));
    // Makes a delete on T_UsingHeavyMachinery fail for this database, partway through the
    // project's deletion.
    FaultInjector fault(t.db(), QStringLiteral("T_UsingHeavyMachinery"), FaultInjector::Kind::Delete, 1);
    ScriptedPrompter prompter;
    TF_Main w(t.db(), prompter);
    w.projectList().rows().setCurrentRow(0);
    ASSERT_EQ(w.currentProjectNumber(), QStringLiteral("D-1"));

    prompter.answers.enqueue(true);
    QTest::mouseClick(child<QPushButton>(w, "bt_KojiDlete"), Qt::LeftButton);
    ASSERT_EQ(prompter.entries.size(), 2);
    const QString message = prompter.entries.at(1).text;
    // The message opens with the fixed invalid-state line, then gives the engine's reason.
    EXPECT_TRUE(message.startsWith(QStringLiteral("無効な状態　データベース接続が無効です。\n"))) << message.toStdString();
    // The engine's reason, and no table's name.
    EXPECT_TRUE(message.contains(FaultInjector::message())) << message.toStdString();
    EXPECT_FALSE(message.contains(QStringLiteral("T_UsingHeavyMachinery"))) << message.toStdString();
    // Every table keeps D-1's rows, the list stays as it was, and D-1 stays current.
    EXPECT_EQ(rowsInAllTables(t, QStringLiteral("D-1")), (QList<int>{1, 2, 3, 3, 3, 3}));
    EXPECT_EQ(listedNumbers(w), (QStringList{"D-1", "E-1"}));
    EXPECT_EQ(w.currentProjectNumber(), QStringLiteral("D-1"));
}

// Another copy of the program holds the file: one message that says so, nothing untrue before it
// (the project is not "missing"), and the project stays.
TEST(MainWindow, DeletingOnALockedFileSaysOnceWhyAndNothingElse)
{
    SKIP_ON_SERVER();
    TempDatabase t;
    addProjectWithReports(t, QStringLiteral("D-1"));
    ScriptedPrompter prompter;
    TF_Main w(t.db(), prompter);
    ASSERT_EQ(w.currentProjectNumber(), QStringLiteral("D-1"));
    // SQLite waits at most 200 ms on a lock, so the delete gives up quickly while the other
    // connection holds it.
    runQuery(t.db(), QStringLiteral("PRAGMA busy_timeout = 200"));
    DataModule other(t.settings(), QStringLiteral("other_copy"));
    other.open();
    // A second connection to the same file takes an exclusive lock, so this window cannot write.
    runQuery(other.db(), QStringLiteral("BEGIN EXCLUSIVE"));

    prompter.answers.enqueue(true);
    QTest::mouseClick(child<QPushButton>(w, "bt_KojiDlete"), Qt::LeftButton);
    // The lock is released before the row counts are read through the test's own connection.
    runQuery(other.db(), QStringLiteral("ROLLBACK"));
    ASSERT_EQ(prompter.entries.size(), 2) << prompter.texts().join(QStringLiteral(" | ")).toStdString();
    const QString message = prompter.entries.at(1).text;
    EXPECT_TRUE(message.startsWith(dbInvalidMessage() + QLatin1Char('\n'))) << message.toStdString();
    // The text names the locked-file cause, not a missing project.
    EXPECT_TRUE(message.contains(failureExplanation(DbFailure::Locked))) << message.toStdString();
    EXPECT_EQ(rowsInAllTables(t, QStringLiteral("D-1")), (QList<int>{1, 2, 3, 3, 3, 3}));
    EXPECT_EQ(listedNumbers(w), QStringList{"D-1"});
}

TEST(MainWindow, DeletingAProjectRemovedMeanwhileSaysItDoesNotExist)
{
    TempDatabase t;
    addProject(t, QStringLiteral("A"));
    ScriptedPrompter prompter;
    TF_Main w(t.db(), prompter);
    // The project is removed behind the window's back, after it has read its list, so A is still
    // listed.
    t.exec(QStringLiteral("DELETE FROM T_ConstructionInformation"));
    prompter.answers.enqueue(true);
    QTest::mouseClick(child<QPushButton>(w, "bt_KojiDlete"), Qt::LeftButton);
    EXPECT_EQ(prompter.texts(), (QStringList{DeleteQuestion, QStringLiteral("削除対象工事は存在しません。")}));
}

// Another copy deleted the project (with its reports) while this one still lists it: opening its
// report list must not create a first report for a project that is gone.
TEST(MainWindow, TheReportListOfAProjectDeletedMeanwhileMakesNoOrphanReport)
{
    TempDatabase t;
    addProject(t, QStringLiteral("A"));
    addProject(t, QStringLiteral("B"));
    ScriptedPrompter prompter;
    TF_Main w(t.db(), prompter);
    w.projectList().rows().setCurrentRow(1);
    t.exec(QStringLiteral("DELETE FROM T_ConstructionInformation WHERE ExecutionManagementNumber = 'B'"));

    bool closedItself = false;
    // Runs inside the report list's modal loop. It waits up to PollTimeoutMs for the window to
    // close itself and, if it stays open, closes it so the click returns.
    QTimer::singleShot(0, [&] {
        // The list window is shown, tells the user and closes on its own.
        closedItself = QTest::qWaitFor([] { return QApplication::activeModalWidget() == nullptr; }, PollTimeoutMs);
        if (QWidget *left = QApplication::activeModalWidget())
            left->close();
    });
    QTest::mouseClick(child<QPushButton>(w, "bt_KojiSELECT"), Qt::LeftButton);
    EXPECT_TRUE(closedItself);
    // No report row was created for the vanished project B.
    EXPECT_EQ(t.scalar(QStringLiteral("SELECT count(*) FROM T_ConstructionSitelog")).toInt(), 0)
        << "no report without its project";
    EXPECT_EQ(prompter.texts(), QStringList{projectGoneMessage(QStringLiteral("B"))});
    // Only A is left after the list is read again, and it becomes current.
    EXPECT_EQ(w.projectList().rows().count(), 1) << "the project list is read again";
    EXPECT_EQ(w.currentProjectNumber(), QStringLiteral("A"));
}

TEST(MainWindow, OpensTheReportListOfTheCurrentProjectAndThePeriodTools)
{
    TempDatabase t;
    addProject(t, QStringLiteral("A"));
    addProject(t, QStringLiteral("B"), 0, QStringLiteral("北陸電機"), QStringLiteral("空調工事"));
    ScriptedPrompter prompter;
    TF_Main w(t.db(), prompter);
    w.projectList().rows().setCurrentRow(1);

    QString opened;
    // The callback gets the modal dialog the click opens. It records the project number, title and
    // company the report list was handed.
    whenModal([&opened](QWidget *dlg) {
        auto *reports = qobject_cast<TF_NikkeiItiran *>(dlg);
        ASSERT_NE(reports, nullptr);
        opened = reports->projectNumber() + QLatin1Char('|') + reports->projectTitle() + QLatin1Char('|')
                 + reports->companyName();
    });
    QTest::mouseClick(child<QPushButton>(w, "bt_KojiSELECT"), Qt::LeftButton);
    // The company, 山田工業, was not passed to addProject but still reaches the report list.
    EXPECT_EQ(opened, QStringLiteral("B|空調工事|山田工業"));
    EXPECT_EQ(w.currentProjectNumber(), QStringLiteral("B"));

    bool repetition = false;
    // The duplication button must open TF_Repetition, and the labour button TF_RoumuSUM.
    whenModal([&repetition](QWidget *dlg) { repetition = qobject_cast<TF_Repetition *>(dlg) != nullptr; });
    QTest::mouseClick(child<QPushButton>(w, "bt_LaborDuplication"), Qt::LeftButton);
    EXPECT_TRUE(repetition);

    bool labourHours = false;
    whenModal([&labourHours](QWidget *dlg) { labourHours = qobject_cast<TF_RoumuSUM *>(dlg) != nullptr; });
    QTest::mouseClick(child<QPushButton>(w, "bt_LaborCost"), Qt::LeftButton);
    EXPECT_TRUE(labourHours);
}

TEST(MainWindow, TheKeyboardLeavesTheListOpensAndDeletesFromItAndEveryButtonHasItsKey)
{
    TempDatabase t;
    addProject(t, QStringLiteral("A"));
    addProjectWithReports(t, QStringLiteral("D-1"));
    ScriptedPrompter prompter;
    TF_Main w(t.db(), prompter);
    w.show();
    // Activating the window sends key clicks and shortcuts to it.
    QApplication::setActiveWindow(&w);
    auto *grid = child<QTableView>(w, "dbg_Main");
    grid->setFocus();
    // Row 1 is D-1, which the key actions below must act on.
    w.projectList().rows().setCurrentRow(1);

    // Tab leaves the list (for the report button beside it), Shift+Tab goes back before it;
    // the current project stays.
    QTest::keyClick(grid, Qt::Key_Tab);
    EXPECT_EQ(w.focusWidget(), child<QPushButton>(w, "bt_KojiSELECT"))
        << (w.focusWidget() ? w.focusWidget()->metaObject()->className() : "none");
    grid->setFocus();
    QTest::keyClick(grid, Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_NE(w.focusWidget(), grid);
    EXPECT_EQ(w.currentProjectNumber(), QStringLiteral("D-1"));

    // Enter on a project opens its report list as "工事日報入力" does.
    QString opened;
    whenModal([&opened](QWidget *dlg) {
        if (auto *reports = qobject_cast<TF_NikkeiItiran *>(dlg))
            opened = reports->projectNumber();
    });
    grid->setFocus();
    // Return on the grid opens the current project's report list.
    QTest::keyClick(grid, Qt::Key_Return);
    EXPECT_EQ(opened, QStringLiteral("D-1"));

    // Delete asks as "工事削除" does; No keeps everything.
    prompter.answers.enqueue(false);
    grid->setFocus();
    QTest::keyClick(grid, Qt::Key_Delete);
    ASSERT_FALSE(prompter.entries.isEmpty());
    EXPECT_EQ(prompter.entries.first().text, DeleteQuestion);
    EXPECT_EQ(prompter.entries.first().caption, QStringLiteral("工事削除"));
    EXPECT_EQ(listedNumbers(w), (QStringList{"A", "D-1"}));

    // Every button names its key in its tooltip, and the key presses it.
    for (QPushButton *b : w.findChildren<QPushButton *>())
        EXPECT_FALSE(b->toolTip().isEmpty()) << b->objectName().toStdString();
    EXPECT_EQ(child<QPushButton>(w, "bt_KojiDlete")->toolTip(), QStringLiteral("Ctrl+Shift+D"));
    prompter.entries.clear();
    prompter.answers.enqueue(false);
    QApplication::setActiveWindow(&w);
    // Ctrl+Shift+D asks the same deletion question as the button.
    QTest::keyClick(&w, Qt::Key_D, Qt::ControlModifier | Qt::ShiftModifier);
    ASSERT_FALSE(prompter.entries.isEmpty());
    EXPECT_EQ(prompter.entries.first().text, DeleteQuestion);
    // The finished-projects box answers to its key and keeps the project selected.
    QApplication::setActiveWindow(&w);
    // Ctrl+Shift+F ticks the box, and the re-read keeps D-1 current.
    QTest::keyClick(&w, Qt::Key_F, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_TRUE(child<QCheckBox>(w, "chk_ShowEnd")->isChecked());
    EXPECT_EQ(w.currentProjectNumber(), QStringLiteral("D-1"));

    // Ctrl+W, which closes every window, asks here before it ends the program.
    EXPECT_EQ(child<QPushButton>(w, "bt_Close")->toolTip(), QStringLiteral("Ctrl+W"));
    prompter.entries.clear();
    prompter.answers.enqueue(false);
    QApplication::setActiveWindow(&w);
    // The first Ctrl+W is answered No and the window stays visible. The second is answered Yes and
    // hides it.
    QTest::keyClick(&w, Qt::Key_W, Qt::ControlModifier);
    EXPECT_EQ(prompter.questions(), QStringList{QStringLiteral("工事日報管理を終了しますか？")});
    EXPECT_TRUE(w.isVisible());
    prompter.answers.enqueue(true);
    QTest::keyClick(&w, Qt::Key_W, Qt::ControlModifier);
    EXPECT_FALSE(w.isVisible());
}

TEST(MainWindow, TheDeletionQuestionSaysHowManyPhotosGoWithTheProject)
{
    TempDatabase t;
    addProjectWithReports(t, QStringLiteral("D-1"));
    // Two photo rows with distinct content hashes are attached to D-1, so the question can count
    // them.
    for (const char *hash : {"h1", "h2"})
        t.exec(
            QStringLiteral("INSERT INTO T_ReportPhoto (NikkeiID, ExecutionManagementNumber, SortOrder, FileSize,"
                           " ContentHash, ImageData) VALUES (1, 'D-1', 1, 3, ?, ?)"),
            {QString::fromLatin1(hash), QByteArray("abc")});
    ScriptedPrompter prompter;
    TF_Main w(t.db(), prompter);
    prompter.answers.enqueue(true);
    QTest::mouseClick(child<QPushButton>(w, "bt_KojiDlete"), Qt::LeftButton);
    ASSERT_FALSE(prompter.entries.isEmpty());
    // The photo count, 2, is added as a third line of the question's detail.
    EXPECT_EQ(prompter.entries.at(0).detail,
              QStringLiteral(
                  "削除する工事：D-1　配管工事\nこの工事の日報もすべて削除されます。\n写真 2 枚も削除されます。"));
    // Deleting the project removes its photo rows as well.
    EXPECT_EQ(t.scalar(QStringLiteral("SELECT count(*) FROM T_ReportPhoto")).toInt(), 0);
}
