/*
 * Checks copying from another report into the editor. The fixture stores a source report with five
 * own-company worker rows and one machine row, plus a later target report with eight worker rows;
 * each test opens one of them. A test queues the prompter's answers, then hands withCopyWindow a
 * callback that drives the copy window (TF_NippouCOPY) through its list grid and buttons, and only
 * then clicks "bt_Copy", because the callback is queued to run once that window is up. After the
 * click returns, the test compares the editor's controls, and the stored rows where it saves, with
 * what the source held.
 */
#include "editor_fixture.h"

#include "reports/report_copy_window.h"
#include "support/polling.h"

#include <QTimer>

namespace {

// Fixture whose SetUp stores the two reports that every copy test works on.
class ReportCopy : public EditorFixture {
public:
    // Ids returned by the inserts in SetUp; rowOf looks them up in the copy window's list by these
    // numbers.
    int source = 0, target = 0;

    // A source report of 2024/05/01 with five own-company rows and a machine row; the target of
    // 2024/05/02 with eight own-company rows.
    void SetUp() override
    {
        // Runs first: every insert below goes through the base fixture's tdb and db().
        EditorFixture::SetUp();
        // The header a copy is expected to bring over (author, weather, work type, 細別) comes from
        // this helper; only the two memos and the 種別 are set by the UPDATE below.
        source = addFullReport(QDate(2024, 5, 1));
        // Both memos are stored as comma text, and the second quotes an item that holds a space.
        // The tests can then see the editor split the text into lines and drop the quotes, while
        // the copy list keeps the stored text as it is.
        tdb.exec(QStringLiteral("UPDATE T_ConstructionSitelog SET WorkDetail = ?, NextWorkSchedule = ?, "
                                "Syubetu = '掘削' WHERE NikkeiID = ?"),
                 {QStringLiteral("足場組立,資材搬入"), QStringLiteral("型枠,\"鉄筋 配筋\""), source});
        // Inserted from RomuId 5 down to 1, so the copy test proves that rows come back sorted by
        // RomuId and not in insertion order.
        for (int romu = 5; romu >= 1; --romu)
            tdb.exec(QStringLiteral("INSERT INTO T_MrkLaborer (NikkeiID, ExecutionManagementNumber, WorkingDate, "
                                    "LaborType, Laborer, RomuId, NormalTime, StartTime) "
                                    "VALUES (?, 'P1', '2024-05-01', '普通作業員', ?, ?, 8, '08:00')"),
                     {source, QStringLiteral("作業員%1").arg(romu), romu});
        // One machine row with 12.5 hours: after a copy it shows as "12.50", and once saved it is
        // stored again as 12.5 under the target's id and day.
        tdb.exec(
            QStringLiteral("INSERT INTO T_UsingHeavyMachinery (NikkeiID, ExecutionManagementNumber, WorkingDate, "
                           "VendorName, HeavyMachineryType, RomuId, NormalTime) "
                           "VALUES (?, 'P1', '2024-05-01', 'B重機', 'バックホウ', 1, 12.5)"),
            {source});
        // The target is for the next day and has its own author, weather and work type, so every
        // value the copy replaces differs from the one it brings.
        Report t = firstReport(QStringLiteral("P1"), QDate(2024, 5, 2));
        t.InputMan = QStringLiteral("田中");
        t.Weather = QStringLiteral("晴");
        t.Kousyu = QStringLiteral("型枠工");
        // NikkeiInsert returns the new report's id, kept for rowOf and open().
        target = NikkeiInsert(db(), t);
        // Eight rows, three more than the source has, so a copy must leave rows six to eight empty
        // rather than keep the target's workers there.
        for (int romu = 1; romu <= 8; ++romu)
            tdb.exec(QStringLiteral("INSERT INTO T_MrkLaborer (NikkeiID, ExecutionManagementNumber, WorkingDate, "
                                    "LaborType, Laborer, RomuId, NormalTime) "
                                    "VALUES (?, 'P1', '2024-05-02', '世話役', ?, ?, 8)"),
                     {target, QStringLiteral("元%1").arg(romu), romu});
    }

    // Runs `inCopyWindow` on the copy window once "他の日報のコピー" has opened it.
    void withCopyWindow(std::function<void(TF_NippouCOPY &)> inCopyWindow)
    {
        // A zero-delay timer fires at the next pass of an event loop. The click on "bt_Copy" waits
        // inside the copy window's loop, so this must be queued before that click, and the
        // callback then finds the window active.
        QTimer::singleShot(0, editor.get(), [inCopyWindow] {
            // Null when no modal window is up, for example when the queued answers cancelled
            // before the window opened; ASSERT_NE then leaves only this lambda.
            auto *w = qobject_cast<TF_NippouCOPY *>(QApplication::activeModalWidget());
            ASSERT_NE(w, nullptr);
            // Rejects the window after NeverHangMs if the callback left it open, so the waiting
            // click still returns and the later checks report what went wrong.
            QTimer::singleShot(NeverHangMs, w, [w] { w->done(QDialog::Rejected); });  // never hang the test run
            // Runs while the window is modal; the callback's copy, cancel, Enter or double click
            // closes it, and that closing is what lets the click return.
            inCopyWindow(*w);
        });
    }

    // Uses EXPECT rather than ASSERT because gtest's ASSERT cannot be used in a function that
    // returns a pointer: a missing grid is recorded as a failure and null is returned.
    static TStrColGrid *copyGrid(TF_NippouCOPY &w)
    {
        auto *grid = w.findChild<TStrColGrid *>(QStringLiteral("SG_NippouCOPY"));
        EXPECT_NE(grid, nullptr);
        return grid;
    }
    // The default name is the copy button; the tests pass "BitBtn2" for the window's other button.
    static QPushButton *copyButton(TF_NippouCOPY &w, const char *name = "bt_Copy")
    {
        auto *button = w.findChild<QPushButton *>(QString::fromLatin1(name));
        EXPECT_NE(button, nullptr) << name;
        return button;
    }

    // Row 0 holds the column titles, so data rows start at 1, and column 1 is the hidden id
    // column. With only the fixture's reports, the list is newest first: the target at row 1, the
    // source at row 2. Returns -1 when the id is not listed.
    static int rowOf(TF_NippouCOPY &w, int id)
    {
        for (int r = 1; r < copyGrid(w)->rowCount(); ++r)
            if (copyGrid(w)->cell(1, r) == QString::number(id))
                return r;
        return -1;
    }
};

}  // namespace

TEST_F(ReportCopy, CopiesHeaderTextsMemosAndListsIntoTheReportOnScreenWithoutSaving)
{
    open(target);
    // A quantity typed before copying. Afterwards the box reads 0 and the unit is empty, so the
    // copy clears the quantity rather than keeping this 7.
    child<QDoubleSpinBox>("C_Suryou")->setValue(7);
    // Database snapshot taken before copying; comparing it afterwards shows that the copy changed
    // only the screen.
    const QString before = dump();
    // Yes to writing into the report on screen, the only question this path asks.
    prompter.answers.enqueue(true);  // into the report on screen
    QStringList listed, titles;
    withCopyWindow([&](TF_NippouCOPY &w) {
        TStrColGrid *g = copyGrid(w);
        // Column 2 holds the working day; row 0 is skipped as the title row.
        for (int r = 1; r < g->rowCount(); ++r)
            listed << g->cell(2, r);
        for (int c = 0; c < g->colCount(); ++c)
            titles << g->cell(c, 0);
        EXPECT_EQ(g->colWidth(1), 0);  // project, id, author and weather are hidden
        EXPECT_EQ(g->colWidth(4), 0);
        // The planned work as stored, beyond the columns.
        EXPECT_EQ(g->cell(11, rowOf(w, source)), QStringLiteral("型枠,\"鉄筋 配筋\""));
        // Puts the current cell on the source's row, which is the row the window's copy button
        // takes.
        g->setCurrentCell(2, rowOf(w, source));
        QTest::mouseClick(copyButton(w), Qt::LeftButton);
    });
    // Returns only after the copy window has closed, so everything the callback recorded is ready
    // below.
    click("bt_Copy");
    EXPECT_EQ(prompter.texts(), QStringList{"現在の日報に書き込みますか？"});
    // Both reports in the list's order (newest first), then one empty row of the design rows.
    EXPECT_EQ(listed, (QStringList{"2024/05/02", "2024/05/01", "", ""}));
    EXPECT_EQ(titles, (QStringList{"製番", "日計ID", "作業日", "記入者", "天　候", "工　種", "種　別", "細　別", "数　量",
                                   "単　位", "作業内容"}));

    // The header boxes now hold the source's values in place of the target's, while the working
    // day checked below stays the target's.
    EXPECT_EQ(text("C_InputMan"), QStringLiteral("山田"));
    EXPECT_EQ(text("C_Weather"), QStringLiteral("雨時々曇"));
    EXPECT_EQ(text("C_Kosyu"), QStringLiteral("土工"));
    EXPECT_EQ(text("C_Syubetu"), QStringLiteral("掘削"));
    EXPECT_EQ(text("C_Saibetu"), QStringLiteral("床掘り"));
    EXPECT_EQ(child<QDoubleSpinBox>("C_Suryou")->value(), 0.0);
    EXPECT_EQ(text("C_Tani"), QString());
    // The work memo's two comma-separated items become two lines.
    EXPECT_EQ(child<QPlainTextEdit>("m_WorkDetail")->toPlainText(), QStringLiteral("足場組立\n資材搬入"));
    // The quoted item loses its quotes and keeps its inner space.
    EXPECT_EQ(child<QPlainTextEdit>("m_NextWorkSchedule")->toPlainText(), QStringLiteral("型枠\n鉄筋 配筋"));
    EXPECT_EQ(child<QDateEdit>("Dtp_WorkingDate")->date(), QDate(2024, 5, 2));

    // Five copied rows in RomuId order where eight were: the rest are empty.
    auto *mrk = child<TStrColGrid>("scg_MRK");
    QStringList names, ids;
    for (int r = 1; r < mrk->rowCount(); ++r) {
        names << mrk->cell(4, r);
        ids << mrk->cell(0, r);
    }
    // The first six names are the five copied in RomuId order, then an empty row; names.mid(5)
    // below requires every row from the sixth on to be empty, so no target worker survives.
    EXPECT_EQ(names.mid(0, 6), (QStringList{"作業員1", "作業員2", "作業員3", "作業員4", "作業員5", ""}));
    EXPECT_EQ(names.mid(5).join(QString()), QString());
    // Column 0 carries the target's id, not the source's, so a save files the copied rows under
    // the target.
    EXPECT_EQ(ids.mid(0, 5), QStringList(5, QString::number(target)));
    EXPECT_EQ(mrk->cell(9, 1), QStringLiteral("08:00"));
    // Copied hours are right-aligned, as loaded ones are.
    EXPECT_EQ(mrk->GetCellAlignments(6, 1), taRightJustify);
    auto *machines = child<TStrColGrid>("scg_UsingHeavyMachinery");
    EXPECT_EQ(machines->cell(0, 1), QString::number(target));
    // Machine hours are shown with two decimals.
    EXPECT_EQ(machines->cell(7, 1), QStringLiteral("12.50"));

    // Nothing is stored until "登　録".
    EXPECT_EQ(dump(), before);
    // Cleared so that the only message left afterwards is the save's.
    prompter.clear();
    click("bt_Registration");
    EXPECT_EQ(prompter.messages(), QStringList{"正常に登録されました"});
    // The target's eight stored rows are replaced by the five copied ones, while the source keeps
    // its own five.
    EXPECT_EQ(rows(QStringLiteral("T_MrkLaborer"), target), 5);
    EXPECT_EQ(rows(QStringLiteral("T_MrkLaborer"), source), 5);
    EXPECT_EQ(tdb.scalar(QStringLiteral("SELECT NextWorkSchedule FROM T_ConstructionSitelog WHERE NikkeiID = ?"),
                         {target})
                  .toString(),
              QStringLiteral("型枠,\"鉄筋 配筋\""));
    // Stored under the target's id and day, with the hours as a plain number.
    EXPECT_EQ(stored(QStringLiteral("T_UsingHeavyMachinery"), target, QStringLiteral("WorkingDate, NormalTime")),
              QStringList{"2024-05-02|12.5"});
}

TEST_F(ReportCopy, ADoubleClickCopiesAndCancelChangesNothing)
{
    open(target);
    // Cancel: "取り消しました。", the editor unchanged.
    prompter.answers.enqueue(true);
    // "BitBtn2" leaves the window without copying, and the editor then reports the cancellation.
    withCopyWindow([](TF_NippouCOPY &w) { QTest::mouseClick(copyButton(w, "BitBtn2"), Qt::LeftButton); });
    click("bt_Copy");
    EXPECT_EQ(prompter.texts(), (QStringList{"現在の日報に書き込みますか？", "取り消しました。"}));
    EXPECT_EQ(text("C_InputMan"), QStringLiteral("田中"));
    // The target's eighth worker is still listed, so cancelling left the worker list untouched.
    EXPECT_EQ(child<TStrColGrid>("scg_MRK")->cell(4, 8), QStringLiteral("元8"));

    // A double click on the source row copies it.
    prompter.clear();
    prompter.answers.enqueue(true);
    withCopyWindow([this](TF_NippouCOPY &w) {
        TStrColGrid *g = copyGrid(w);
        // The grid's row 0 holds titles while the model's rows start at the first data row, so
        // grid row r is model row r - 1: the source at grid row 2 is model row 1.
        const QRect cell = g->visualRect(g->model()->index(rowOf(w, source) - 1, 2));
        QTest::mouseDClick(g->viewport(), Qt::LeftButton, {}, cell.center());
    });
    click("bt_Copy");
    EXPECT_EQ(text("C_InputMan"), QStringLiteral("山田"));
    EXPECT_EQ(child<TStrColGrid>("scg_MRK")->cell(4, 1), QStringLiteral("作業員1"));
    EXPECT_EQ(child<QPlainTextEdit>("m_NextWorkSchedule")->toPlainText(), QStringLiteral("型枠\n鉄筋 配筋"));
}

TEST_F(ReportCopy, NoAndNoCancelsNoAndYesAddsAReportToCopyInto)
{
    open(target);
    // No to writing into the report on screen, then No to adding a report: the copy is cancelled
    // before any window opens.
    prompter.answers.enqueue(false);
    prompter.answers.enqueue(false);
    click("bt_Copy");
    EXPECT_EQ(prompter.texts(),
              (QStringList{"現在の日報に書き込みますか？", "日報を追加しますか？", "取り消しました。"}));
    // No copy window was left open by the cancelled path.
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);

    prompter.clear();
    // No to the report on screen, then Yes to adding one: the copy window opens for the report
    // being added.
    prompter.answers.enqueue(false);
    prompter.answers.enqueue(true);
    withCopyWindow([this](TF_NippouCOPY &w) {
        copyGrid(w)->setCurrentCell(2, rowOf(w, source));
        QTest::mouseClick(copyButton(w), Qt::LeftButton);
    });
    // Highest stored id before the copy, to show that the added report is not stored by the copy
    // itself.
    const int before = tdb.scalar(QStringLiteral("SELECT MAX(NikkeiID) FROM T_ConstructionSitelog")).toInt();
    click("bt_Copy");
    // The added report holds the copy on screen; it is stored by its save.
    EXPECT_EQ(tdb.scalar(QStringLiteral("SELECT MAX(NikkeiID) FROM T_ConstructionSitelog")).toInt(), before);
    // An empty id marks a report that is on screen but not yet stored.
    EXPECT_EQ(editor->nikkeiId(), QString());
    // The added report is for the day after the target's.
    EXPECT_EQ(child<QDateEdit>("Dtp_WorkingDate")->date(), QDate(2024, 5, 3));
    EXPECT_EQ(text("C_InputMan"), QStringLiteral("山田"));
    // The report on screen before was saved on the way, with its own rows.
    EXPECT_EQ(rows(QStringLiteral("T_MrkLaborer"), target), 8);
    prompter.clear();
    prompter.answers.enqueue(true);  // the copied workers may go over the day's limit: saved as typed
    click("bt_Registration");
    EXPECT_TRUE(prompter.messages().contains(QStringLiteral("正常に登録されました")));
    const int added = tdb.scalar(QStringLiteral("SELECT MAX(NikkeiID) FROM T_ConstructionSitelog")).toInt();
    // The save stored a new report with an id above the target's.
    EXPECT_GT(added, target);
    EXPECT_EQ(editor->nikkeiId(), QString::number(added));
    EXPECT_EQ(child<QPlainTextEdit>("m_NextWorkSchedule")->toPlainText(), QStringLiteral("型枠\n鉄筋 配筋"));
    // The new report holds as many worker rows as the source.
    EXPECT_EQ(rows(QStringLiteral("T_MrkLaborer"), added), rows(QStringLiteral("T_MrkLaborer"), source));
}

TEST_F(ReportCopy, EnterOnTheListCopiesAndCopiedTimesKeepTheWindowTextColour)
{
    open(target);
    auto *mrk = child<TStrColGrid>("scg_MRK");
    // Moving to row 2 and back to row 1 causes the current-cell change that loads row 1 into the
    // entry panel, as the ASSERT below confirms.
    mrk->setCurrentCell(0, 2);
    mrk->setCurrentCell(0, 1);
    ASSERT_EQ(text("cb_MRK_Laborer"), QStringLiteral("元1"));
    prompter.answers.enqueue(true);
    withCopyWindow([this](TF_NippouCOPY &w) {
        TStrColGrid *g = copyGrid(w);
        g->setFocus();
        g->setCurrentCell(2, rowOf(w, target));
        // Down from the target's row lands on the source's row, one below it in the list.
        QTest::keyClick(g, Qt::Key_Down);
        ASSERT_EQ(g->row(), rowOf(w, source));
        // Enter on the list copies the current row, just as the copy button does.
        QTest::keyClick(g, Qt::Key_Return);
    });
    click("bt_Copy");
    EXPECT_EQ(prompter.texts(), QStringList{"現在の日報に書き込みますか？"});
    EXPECT_EQ(mrk->cell(4, 1), QStringLiteral("作業員1"));
    // The panel shows the copied row under the current row, not the entry that was there.
    EXPECT_EQ(mrk->row(), 1);
    EXPECT_EQ(text("cb_MRK_Laborer"), QStringLiteral("作業員1"));
    // The copied rows are right-aligned from the hours on, all in the window text colour.
    const QColor windowText = mrk->palette().color(QPalette::Text);
    for (int col = 6; col <= 10; ++col) {
        EXPECT_EQ(mrk->GetCellAlignments(col, 1), taRightJustify) << col;
        // Loaded rows show their times in blue, while copied rows take the palette's text colour
        // in every column from the hours on.
        EXPECT_EQ(mrk->GetCellFontColors(col, 1), windowText) << col;
    }
    // The name column stays left-aligned.
    EXPECT_EQ(mrk->GetCellAlignments(4, 1), taLeftJustify);
}

TEST_F(ReportCopy, OpensOnTheLatestOtherReportWithTheWorkMemoDecodedAndEnterCopiesIt)
{
    // A third report, later than both: from the target (05/02) the list still starts on the day
    // before, never on the report on screen.
    Report later = firstReport(QStringLiteral("P1"), QDate(2024, 5, 9));
    // A third report, later than both and for the same project.
    later.InputMan = QStringLiteral("後藤");
    NikkeiInsert(db(), later);
    open(target);
    prompter.answers.enqueue(true);
    // Different start values, so the comparison fails if the callback never ran.
    int current = -1, sourceRow = -2;
    QString memo;
    withCopyWindow([&](TF_NippouCOPY &w) {
        current = copyGrid(w)->row();
        sourceRow = rowOf(w, source);
        // Column 10 is the work memo as the list shows it.
        memo = copyGrid(w)->cell(10, sourceRow);
        // Enter copies the row the list opened on, which is the source.
        QTest::keyClick(copyGrid(w), Qt::Key_Return);
    });
    click("bt_Copy");
    // The list opened on the source, not on the later report and not on the target on screen.
    EXPECT_EQ(current, sourceRow);
    // In the list the memo's stored items are joined with "／" on one line.
    EXPECT_EQ(memo, QStringLiteral("足場組立／資材搬入"));
    // The copy takes the memo's lines as stored.
    EXPECT_EQ(child<QPlainTextEdit>("m_WorkDetail")->toPlainText(), QStringLiteral("足場組立\n資材搬入"));
    EXPECT_EQ(text("C_InputMan"), QStringLiteral("山田"));
    EXPECT_EQ(child<QPlainTextEdit>("m_NextWorkSchedule")->toPlainText(), QStringLiteral("型枠\n鉄筋 配筋"));
}

TEST_F(ReportCopy, TheOldestReportOpensTheListOnTheLatestOther)
{
    // The source is the oldest report, so none lies before it.
    open(source);
    prompter.answers.enqueue(true);
    // Different start values, so the comparison fails if the callback never ran.
    int current = -1, targetRow = -2;
    // The names, not the widgets: the window is gone when the checks run.
    QString afterTab, afterBacktab;
    withCopyWindow([&](TF_NippouCOPY &w) {
        current = copyGrid(w)->row();
        targetRow = rowOf(w, target);
        // Tab and Shift+Tab leave the list for the buttons.
        copyGrid(w)->setFocus();
        QTest::keyClick(copyGrid(w), Qt::Key_Tab);
        afterTab = w.focusWidget() ? w.focusWidget()->objectName() : QString();
        copyGrid(w)->setFocus();
        QTest::keyClick(copyGrid(w), Qt::Key_Backtab, Qt::ShiftModifier);
        afterBacktab = w.focusWidget() ? w.focusWidget()->objectName() : QString();
        // The Tab keys moved only the focus; the current row is still the target's.
        EXPECT_EQ(copyGrid(w)->row(), targetRow);
        QTest::mouseClick(copyButton(w, "BitBtn2"), Qt::LeftButton);
    });
    click("bt_Copy");
    // With nothing earlier, the list opens on the target, the latest other report.
    EXPECT_EQ(current, targetRow);
    EXPECT_EQ(afterTab, QStringLiteral("bt_Copy"));
    EXPECT_EQ(afterBacktab, QStringLiteral("BitBtn2"));
}
