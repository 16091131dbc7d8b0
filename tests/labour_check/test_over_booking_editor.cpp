// The warning in the report editor: the line under a labour panel, the marked rows with their
// legend, and the question at "登　録", against the real database (a colleague's report saved on
// another connection included).
#include "reports/editor_fixture.h"

#include "labour_check/day_booking_line.h"
#include "labour_check/over_limit_question.h"
#include "reports/detail_grid_store.h"
#include "reports/entry_progress.h"
#include "support/polling.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QTimer>

namespace {

const QDate Day(2024, 5, 1);

class OverBooking : public EditorFixture {
public:
    int id = 0;

    void SetUp() override
    {
        EditorFixture::SetUp();
        id = addFullReport(Day);
    }

    // A report of another project on the day with one labour row (own-company when `vendor` is
    // empty), written on `onDb` as the program writes it; returns the report's id.
    int otherReport(const QSqlDatabase &onDb, const QString &project, const QString &vendor, const QString &name,
                    double hours)
    {
        Report r = firstReport(project, Day);
        r.InputMan = QStringLiteral("記入者");
        r.Weather = QStringLiteral("晴");
        const int other = NikkeiInsert(onDb, r);
        const QString h = QString::number(hours, 'f', 2);
        if (vendor.isEmpty())
            insertDetailRows(
                onDb, DetailFamily::Mrk, project, other, Day,
                {{QString(), QString(), QString(), QStringLiteral("普通作業員"), name, QStringLiteral("1"), h,
                  QStringLiteral("0"), QStringLiteral("0"), QString(), QString()}});
        else
            insertDetailRows(
                onDb, DetailFamily::Outsourcing, project, other, Day,
                {{QString(), QString(), QString(), QStringLiteral("建設業"), vendor, QStringLiteral("普通作業員"),
                  name, QStringLiteral("1"), h, QStringLiteral("0"), QStringLiteral("0"), QString(), QString()}});
        return other;
    }

    TStrColGrid *mrk() { return child<TStrColGrid>("scg_MRK"); }
    DayBookingLine *line(const char *panel) { return child<DetailEditPanel>(panel)->dayBookings(); }

    void mrkEntry(const QString &name, double normal, const char *button = "B_MRK_Add")
    {
        setText("cb_MRK_LaborType", QStringLiteral("普通作業員"));
        setText("cb_MRK_Laborer", name);
        child<QDoubleSpinBox>("Nb_MRK_NormalTime")->setValue(normal);
        click(button);
    }

    bool marked(TStrColGrid *g, int row)
    {
        return line(g == mrk() ? "pl_MRK" : "pl_Outsourcing")->markedRows().contains(row);
    }

    // The background of a cell as the grid paints it, beside the cell's text: in the name column
    // (left-aligned) at its right end, in an hours column (right-aligned) at its left end.
    QColor paintedBackground(TStrColGrid *g, int col, int row)
    {
        const QImage shot = g->viewport()->grab().toImage();
        const QRect cell = g->visualRect(g->model()->index(row - TStrColGrid::fixedRows, col));
        const bool rightAligned = g->GetCellAlignments(col, row) == taRightJustify;
        return shot.pixelColor(rightAligned ? cell.left() + 3 : cell.right() - 3, cell.center().y());
    }

    int storedRows(int report) { return rows(QStringLiteral("T_MrkLaborer"), report); }
};

}  // namespace

TEST_F(OverBooking, ThePanelNamesTheWorkersOtherBookingsOnceTypingPauses)
{
    otherReport(db(), QStringLiteral("K2026-0101"), QString(), QStringLiteral("山田"), 4);
    otherReport(db(), QStringLiteral("K2026-0102"), QStringLiteral("田中組"), QStringLiteral("佐藤"), 6);
    open(id);
    DayBookingLine *own = line("pl_MRK");

    setText("cb_MRK_Laborer", QStringLiteral("山"));
    setText("cb_MRK_Laborer", QStringLiteral("山田"));
    // Typing never waits for the database: the lookup runs once the keys pause.
    EXPECT_EQ(own->lineText(), QString());
    EXPECT_EVENTUALLY_EQ(own->lineText(), QStringLiteral("本日 他工事: K2026-0101 4.00時間"));
    // A worker without other bookings that day: no line.
    setText("cb_MRK_Laborer", QStringLiteral("鈴木"));
    EXPECT_EVENTUALLY_EQ(own->lineText(), QString());

    // Subcontracted labour is told by vendor and name: the name alone, or under another vendor,
    // names nobody.
    DayBookingLine *sub = line("pl_Outsourcing");
    setText("cb_Outsourcing_Laborer", QStringLiteral("佐藤"));
    sub->lookUpNow();
    EXPECT_EQ(sub->lineText(), QString());
    setText("cb_VendorName", QStringLiteral("鈴木工業"));
    sub->lookUpNow();
    EXPECT_EQ(sub->lineText(), QString());
    setText("cb_VendorName", QStringLiteral("田中組"));
    sub->lookUpNow();
    EXPECT_EQ(sub->lineText(), QStringLiteral("本日 他工事: K2026-0102 6.00時間"));

    // Clicking a row of the grid shows its worker's other bookings as well.
    mrkEntry(QStringLiteral("鈴木"), 8);
    mrk()->setCurrentCell(0, 2);
    mrk()->setCurrentCell(0, 1);
    own->lookUpNow();
    EXPECT_EQ(own->lineText(), QString());
    EXPECT_TRUE(prompter.entries.isEmpty()) << prompter.texts().join(u'/').toStdString();
}

TEST_F(OverBooking, AnEntryThatTakesTheWorkerOverTheLimitIsMarkedAndSaidNothingRefused)
{
    otherReport(db(), QStringLiteral("K2026-0101"), QString(), QStringLiteral("山田"), 4);
    open(id);
    DayBookingLine *own = line("pl_MRK");

    mrkEntry(QStringLiteral("山田"), 4);  // 8 in all: not over
    EXPECT_EQ(own->lineText(), QStringLiteral("本日 他工事: K2026-0101 4.00時間"));
    EXPECT_FALSE(marked(mrk(), 1));
    EXPECT_FALSE(own->legendShown());

    mrkEntry(QStringLiteral("鈴木"), 8);
    mrkEntry(QStringLiteral("山田"), 1);  // a second row of the same worker: 9 in all
    EXPECT_EQ(own->lineText(), QStringLiteral("本日 他工事: K2026-0101 4.00時間\n"
                                              "山田（自社）: 本日計 9.00時間。1日8時間を超えています。"));
    EXPECT_TRUE(marked(mrk(), 1));
    EXPECT_FALSE(marked(mrk(), 2));
    EXPECT_TRUE(marked(mrk(), 3));
    EXPECT_TRUE(own->legendShown());
    // What the eye sees: the marked row in the marks' colour across its cells, the other row
    // plain, also in the hours column (whose look is shared by the whole column).
    for (int col : {4, 6}) {
        EXPECT_EQ(paintedBackground(mrk(), col, 1), DayBookingLine::overLimitColor()) << col;
        EXPECT_EQ(paintedBackground(mrk(), col, 2), mrk()->color()) << col;
    }
    EXPECT_EQ(mrk()->cell(4, 3), QStringLiteral("山田"));  // the entry is in the grid as typed
    // After the add the panel is on the next, empty row; the line still tells of the entry.
    own->lookUpNow();
    EXPECT_TRUE(own->lineText().contains(QStringLiteral("本日計 9.00時間")));
    // Clicking a row of another worker tells of that one; a marked row tells its day again.
    mrk()->setCurrentCell(0, 2);
    own->lookUpNow();
    EXPECT_EQ(own->lineText(), QString());
    mrk()->setCurrentCell(0, 1);
    own->lookUpNow();
    EXPECT_EQ(own->lineText(), QStringLiteral("本日 他工事: K2026-0101 4.00時間\n"
                                              "山田（自社）: 本日計 9.00時間。1日8時間を超えています。"));

    // Correcting the second row down to 0.5 hours (8.5, counts as 8) takes the marks away.
    mrk()->setCurrentCell(0, 3);
    child<QDoubleSpinBox>("Nb_MRK_NormalTime")->setValue(0.5);
    click("B_MRK_Edit");
    EXPECT_FALSE(marked(mrk(), 1));
    EXPECT_FALSE(marked(mrk(), 3));
    EXPECT_FALSE(own->legendShown());

    // Deleting a row moves the others up; the marks follow the workers, not the positions.
    mrk()->setCurrentCell(0, 3);
    child<QDoubleSpinBox>("Nb_MRK_NormalTime")->setValue(2);
    click("B_MRK_Edit");
    EXPECT_TRUE(marked(mrk(), 3));
    mrk()->setCurrentCell(0, 2);
    click("B_MRK_Delete");
    own->lookUpNow();
    EXPECT_TRUE(marked(mrk(), 1));
    EXPECT_TRUE(marked(mrk(), 2));
    EXPECT_FALSE(marked(mrk(), 3));

    // On another day the other project has no hours: the marks go.
    child<QDateEdit>("Dtp_WorkingDate")->setDate(Day.addDays(1));
    own->lookUpNow();
    EXPECT_FALSE(marked(mrk(), 1));
    EXPECT_FALSE(own->legendShown());
    EXPECT_TRUE(prompter.entries.isEmpty()) << prompter.texts().join(u'/').toStdString();
}

TEST_F(OverBooking, RegistrationAsksOnceAndItsDefaultGoesBackWithoutSaving)
{
    const int other = otherReport(db(), QStringLiteral("K2026-0101"), QString(), QStringLiteral("山田"), 4);
    otherReport(db(), QStringLiteral("K2026-0102"), QStringLiteral("田中組"), QStringLiteral("佐藤"), 5);
    open(id);
    mrkEntry(QStringLiteral("山田"), 5);
    setText("cb_VendorName", QStringLiteral("田中組"));
    setText("cb_Outsourcing_LaborType", QStringLiteral("普通作業員"));
    setText("cb_Outsourcing_Laborer", QStringLiteral("佐藤"));
    child<QDoubleSpinBox>("nb_Outsourcing_NormalTime")->setValue(4);
    click("bt__Outsourcing_Add");
    const QString before = dump();

    // The default answer (Enter, Escape, or no answer scripted): back to the editor, nothing saved.
    click("bt_Registration");
    ASSERT_EQ(prompter.entries.size(), 1);
    const ScriptedPrompter::Entry asked = prompter.entries.first();
    EXPECT_EQ(asked.text, overLimitQuestionText());
    EXPECT_TRUE(asked.defaultNo);
    EXPECT_EQ(
        asked.detail.split(u'\n').mid(0, 2),
        (QStringList{
            QStringLiteral("山田（自社）　本日計 9.00時間: この日報 5.00時間, K2026-0101（日報ID %1）4.00時間")
                .arg(other),
            QStringLiteral("佐藤（田中組）　本日計 9.00時間: この日報 4.00時間, K2026-0102（日報ID %1）5.00時間")
                .arg(other + 1)}));
    EXPECT_EQ(dump(), before);
    EXPECT_EQ(mrk()->cell(4, 1), QStringLiteral("山田"));
    EXPECT_TRUE(editor->isVisible());

    // 終　了 answered はい asks the same; its default keeps the editor open with everything typed.
    prompter.clear();
    prompter.saveAnswers.enqueue(Prompter::SaveAnswer::Yes);
    click("bt_Close");
    EXPECT_EQ(prompter.questions(),
              (QStringList{QStringLiteral("データを更新しますか？"), overLimitQuestionText()}));
    EXPECT_EQ(dump(), before);
    EXPECT_TRUE(editor->isVisible());

    // はい saves as typed.
    prompter.clear();
    prompter.answers.enqueue(true);
    click("bt_Registration");
    EXPECT_EQ(prompter.messages(), QStringList{QStringLiteral("正常に登録されました")});
    EXPECT_EQ(storedRows(id), 1);

    // Saved again: the report's stored rows are replaced by the screen's, not added (9, not 14).
    prompter.clear();
    click("bt_Registration");
    ASSERT_FALSE(prompter.questions().isEmpty());
    EXPECT_TRUE(prompter.entries.first().detail.startsWith(
        QStringLiteral("山田（自社）　本日計 9.00時間: この日報 5.00時間,")));

    // With the hours brought down nothing is asked.
    prompter.clear();
    mrk()->setCurrentCell(0, 1);
    child<QDoubleSpinBox>("Nb_MRK_NormalTime")->setValue(4);
    click("B_MRK_Edit");
    child<TStrColGrid>("scg_Outsourcing")->setCurrentCell(0, 1);
    child<QDoubleSpinBox>("nb_Outsourcing_NormalTime")->setValue(3);
    click("bt_Outsourcing_Edit");
    click("bt_Registration");
    EXPECT_EQ(prompter.texts(), QStringList{QStringLiteral("正常に登録されました")});
}

TEST_F(OverBooking, AColleaguesReportSavedAMomentAgoCounts)
{
    open(id);
    mrkEntry(QStringLiteral("山田"), 5);
    DayBookingLine *own = line("pl_MRK");
    EXPECT_FALSE(marked(mrk(), 1));

    // Another PC (its own connection) saves a report of another project for the same worker.
    DataModule colleague(tdb.settings(), QStringLiteral("colleague"));
    colleague.open();
    const int theirs =
        otherReport(colleague.db(), QStringLiteral("K2026-0900"), QString(), QStringLiteral("山田"), 4);

    // Typing the name again looks it up afresh.
    mrk()->setCurrentCell(0, 1);
    setText("cb_MRK_Laborer", QStringLiteral("山田"));
    own->lookUpNow();
    EXPECT_EQ(own->lineText(), QStringLiteral("本日 他工事: K2026-0900 4.00時間\n"
                                              "山田（自社）: 本日計 9.00時間。1日8時間を超えています。"));

    click("bt_Registration");
    ASSERT_EQ(prompter.questions().size(), 1);
    EXPECT_TRUE(
        prompter.entries.first().detail.contains(QStringLiteral("K2026-0900（日報ID %1）4.00時間").arg(theirs)));
    EXPECT_EQ(storedRows(id), 0);
}

TEST_F(OverBooking, AnUnreadableDatabaseIsToldInTheLineAndLeavesTheSaveToReportIt)
{
    otherReport(db(), QStringLiteral("K2026-0101"), QString(), QStringLiteral("山田"), 4);
    open(id);
    mrkEntry(QStringLiteral("山田"), 5);
    const QString before = dump();
    tdb.exec(QStringLiteral("ALTER TABLE T_MrkLaborer RENAME TO T_MrkLaborer_away"));

    mrk()->setCurrentCell(0, 1);
    setText("cb_MRK_Laborer", QStringLiteral("山田"));
    DayBookingLine *own = line("pl_MRK");
    own->lookUpNow();
    EXPECT_EQ(own->lineText(), QStringLiteral("本日の他工事を読めませんでした（データベースのエラー）。"));

    // Nothing can be checked, so nothing is asked: the save itself fails and says so.
    click("bt_Registration");
    EXPECT_TRUE(prompter.questions().isEmpty());
    ASSERT_EQ(prompter.messages().size(), 1);
    EXPECT_TRUE(prompter.messages().first().startsWith(QStringLiteral("無効な状態:")));
    tdb.exec(QStringLiteral("ALTER TABLE T_MrkLaborer_away RENAME TO T_MrkLaborer"));
    EXPECT_EQ(dump(), before);
    EXPECT_EQ(mrk()->cell(4, 1), QStringLiteral("山田"));
}

// A long paste shows its progress window, which takes the keyboard while it is up: Ctrl+S pressed
// then saves the report once the paste is done, with the pasted rows.
TEST_F(OverBooking, CtrlSPressedWhileALongPasteIsCheckedSavesAfterIt)
{
    open(id);
    const int before = storedRows(id);
    EntryProgress::showAfterMs = 0;  // the progress window at the first step
    QString block;
    for (int i = 0; i < 4001; ++i)
        block += QStringLiteral("普通作業員\t作業員%1\t8\t0\t0\t8:00\t17:00\n").arg(i);
    QGuiApplication::clipboard()->setText(block);
    bool pressedOnProgress = false;
    QTimer::singleShot(0, editor.get(), [&] {
        QWidget *progress = QApplication::activeModalWidget();
        pressedOnProgress = progress && progress->objectName() == QStringLiteral("pd_Entry");
        if (pressedOnProgress)
            QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : progress, Qt::Key_S,
                            Qt::ControlModifier);
    });
    mrk()->setFocus();
    mrk()->setCurrentCell(3, 1);
    QTest::keyClick(mrk(), Qt::Key_V, Qt::ControlModifier);
    EntryProgress::showAfterMs = 200;
    EXPECT_TRUE(pressedOnProgress);
    EXPECT_EQ(storedRows(id), before);  // not during the paste
    EXPECT_EQ(mrk()->cell(4, 4001), QStringLiteral("作業員4000"));
    EXPECT_EVENTUALLY_TRUE(storedRows(id) == 4001);
    EXPECT_EQ(prompter.messages(), QStringList{QStringLiteral("正常に登録されました")});
}
