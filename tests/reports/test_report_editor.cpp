/*
 * Drives the report editor (TF_Nippou) and the report list window (TF_NikkeiItiran) the way a user
 * would. Each test stores reports through the fixture, opens one, changes controls found by object
 * name, clicks buttons or types keys, and then reads back both the widgets and the database. The
 * fixture's prompter records every message and question in order and answers from queues that must
 * be filled before the action that asks: answers for Yes/No questions and saveAnswers for the
 * three-way ones. A dump() snapshot taken before an action shows, when it is equal afterwards,
 * that nothing was written.
 */
#include "editor_fixture.h"
#include "reports/report_opener.h"

#include "reports/report_save_record.h"
#include "reports/report_save_store.h"
#include "support/fault_injector.h"
#include "support/polling.h"

#include <QAction>
#include <functional>
#include <utility>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QResizeEvent>
#include <QScrollBar>
#include <QTabWidget>
#include <QTableView>
#include <QTimer>

#include "reports/report_list_window.h"

namespace {

// Has no members of its own; every helper used below comes from EditorFixture.
class ReportEditor : public EditorFixture {};

// Splits on line feeds only; an empty memo gives a list with one empty string, not an empty list.
QStringList memoLines(QPlainTextEdit *memo)
{
    return memo->toPlainText().split(QLatin1Char('\n'));
}

}  // namespace

// Every header control, both memos, the tab titles and the worker list are checked against what
// addFullReport and the inserted worker row stored.
TEST_F(ReportEditor, LoadingFillsEveryControlFromTheStoredReport)
{
    // The last argument is the overtime flag: off for this report, on for the second one, which
    // the end of the test opens.
    const int id = addFullReport(QDate(2024, 5, 1), QStringLiteral("雨時々曇"), 0);
    const int overtime = addFullReport(QDate(2024, 5, 2), QStringLiteral("晴れ時々"), 1);
    // A worker row with every hour and time column filled, to check how the list formats each of
    // them.
    tdb.exec(QStringLiteral("INSERT INTO T_MrkLaborer (NikkeiID, ExecutionManagementNumber, WorkingDate, LaborType, "
                            "Laborer, RomuId, NormalTime, OverTime, ShinyaTime, StartTime, EndTime) "
                            "VALUES (?, 'P1', '2024-05-01', '普通作業員', '佐藤', 1, 8, 1.5, 0, '08:00', '17:00')"),
             {id});
    open(id);
    // An empty record means the load raised no message; on failure the recorded texts are printed.
    EXPECT_TRUE(prompter.entries.isEmpty()) << prompter.texts().join('\n').toStdString();

    EXPECT_EQ(child<QLineEdit>("e_NikkeiID")->text(), QString::number(id));
    EXPECT_EQ(child<QLineEdit>("e_ExecutionManagementNumber")->text(), QStringLiteral("P1"));
    EXPECT_EQ(child<QDateEdit>("Dtp_WorkingDate")->date(), QDate(2024, 5, 1));
    EXPECT_EQ(text("C_InputMan"), QStringLiteral("山田"));
    EXPECT_EQ(text("C_Weather"), QStringLiteral("雨時々曇"));
    EXPECT_EQ(child<QDoubleSpinBox>("C_Suryou")->value(), 12.5);
    EXPECT_EQ(text("C_Kosyu"), QStringLiteral("土工"));
    EXPECT_EQ(text("C_Syubetu"), QStringLiteral("掘削"));
    EXPECT_EQ(text("C_Saibetu"), QStringLiteral("床掘り"));
    // The cumulative quantity of the work type, with its unit.
    EXPECT_EQ(child<QLabel>("lb_RuikeiSUM")->text(), QStringLiteral("25.00m3"));
    EXPECT_EQ(text("C_Tani"), QStringLiteral("m3"));
    EXPECT_EQ(child<QTimeEdit>("tp_WorkingStart")->time(), QTime(8, 30));
    EXPECT_EQ(child<QTimeEdit>("tp_WorkingEnd")->time(), QTime(17, 30));
    EXPECT_FALSE(child<QCheckBox>("chk_OverWorking")->isChecked());
    // The overtime pickers and the span label stay hidden while the overtime flag is off.
    EXPECT_FALSE(child<QTimeEdit>("tp_OverWorkingStart")->isVisible());
    EXPECT_FALSE(child<QLabel>("lb_OverWorkingSpan")->isVisible());
    EXPECT_EQ(memoLines(child<QPlainTextEdit>("m_WorkDetail")), (QStringList{"足場組立", "資材 搬入"}));
    EXPECT_EQ(memoLines(child<QPlainTextEdit>("m_NextWorkSchedule")), QStringList{"型枠"});
    EXPECT_EQ(child<QDateEdit>("dtp_WorkingPlanDate")->date(), QDate(2024, 5, 3));
    // A weather from the list loads its icon into the label.
    EXPECT_FALSE(child<QLabel>("ImageWeather")->pixmap().isNull());

    auto *pages = child<QTabWidget>("pgc_ConstructionSitelog");
    EXPECT_EQ(pages->tabText(0), QStringLiteral("山田建設"));
    EXPECT_EQ(pages->tabText(1), QStringLiteral("外注労務"));
    EXPECT_FALSE(pages->isTabVisible(2));
    EXPECT_FALSE(pages->isTabVisible(3));

    auto *mrk = child<TStrColGrid>("scg_MRK");
    EXPECT_EQ(mrk->colCount(), 11);
    EXPECT_EQ(mrk->cell(4, 0), QStringLiteral("労務者"));
    // Each stored value sits in its column: hours with two decimals, the day with slashes, times
    // as hh:mm.
    EXPECT_EQ(mrk->rowTexts(1).mid(0, 11),
              (QStringList{QString::number(id), "P1", "2024/05/01", "普通作業員", "佐藤", "1", "8.00", "1.50", "0.00",
                           "08:00", "17:00"}));
    EXPECT_EQ(mrk->colWidth(0), 0);  // the bookkeeping columns are hidden
    EXPECT_EQ(mrk->colWidth(5), 0);
    EXPECT_GE(mrk->colWidth(4), 90);
    // Hours and times are as wide as their title, not as a name.
    EXPECT_LT(mrk->colWidth(6), 90);
    // At least as wide as the title's text in the grid's own font, so no title is cut.
    EXPECT_GE(mrk->colWidth(6), mrk->fontMetrics().horizontalAdvance(mrk->cell(6, 0)));
    EXPECT_EQ(mrk->GetCellAlignments(6, 1), taRightJustify);
    // Loaded rows show their start and end times in blue; copied rows use the text colour instead.
    EXPECT_EQ(mrk->GetCellFontColors(9, 1), QColor(Qt::blue));
    // The panel starts empty with a full day, ready for the next entry.
    EXPECT_EQ(child<QComboBox>("cb_MRK_Laborer")->currentText(), QString());
    EXPECT_EQ(child<QDoubleSpinBox>("Nb_MRK_NormalTime")->value(), 8.0);
    // Column counts of the other three lists, which load even without rows.
    EXPECT_EQ(child<TStrColGrid>("scg_Outsourcing")->colCount(), 13);
    EXPECT_EQ(child<TStrColGrid>("scg_ExistsQualificationPerson")->colCount(), 7);
    EXPECT_EQ(child<TStrColGrid>("scg_UsingHeavyMachinery")->colCount(), 12);

    // A report with overtime and a weather typed freely: pickers shown, no picture.
    open(overtime);
    EXPECT_TRUE(child<QCheckBox>("chk_OverWorking")->isChecked());
    EXPECT_TRUE(child<QTimeEdit>("tp_OverWorkingStart")->isVisible());
    EXPECT_TRUE(child<QTimeEdit>("tp_OverWorkingEnd")->isVisible());
    // The loaded overtime span is shown in its now visible pickers.
    EXPECT_EQ(child<QTimeEdit>("tp_OverWorkingStart")->time(), QTime(18, 0));
    EXPECT_EQ(child<QTimeEdit>("tp_OverWorkingEnd")->time(), QTime(20, 0));
    EXPECT_TRUE(child<QLabel>("ImageWeather")->pixmap().isNull());
}

// Loading must not stop or complain when the icon for the stored weather is missing or unreadable.
TEST_F(ReportEditor, AMissingOrUnreadableIconShowsNoPictureAndTheLoadGoesOn)
{
    const int id = addFullReport(QDate(2024, 5, 1), QStringLiteral("晴"));
    // The icon for this report's weather is removed, and another icon file is overwritten with
    // bytes no image reader accepts.
    QFile::remove(QDir(icons.path()).filePath(QStringLiteral("hare.ico")));
    QFile broken(QDir(icons.path()).filePath(QStringLiteral("ame=kumori.ico")));
    ASSERT_TRUE(broken.open(QIODevice::WriteOnly));
    broken.write("not an icon");
    broken.close();
    open(id);
    // Neither the missing nor the broken file produces a message.
    EXPECT_TRUE(prompter.entries.isEmpty());
    EXPECT_TRUE(child<QLabel>("ImageWeather")->pixmap().isNull());
    EXPECT_EQ(text("C_InputMan"), QStringLiteral("山田"));
    EXPECT_FALSE(child<QTabWidget>("pgc_ConstructionSitelog")->isTabVisible(2));
    // Choosing an item shows its picture; the unreadable one shows none.
    child<QComboBox>("C_Weather")->setCurrentIndex(1);
    EXPECT_FALSE(child<QLabel>("ImageWeather")->pixmap().isNull());
    child<QComboBox>("C_Weather")->setCurrentIndex(11);
    EXPECT_TRUE(child<QLabel>("ImageWeather")->pixmap().isNull());
}

// Each check refuses the save with its own message and puts the focus on the control at fault; the
// later cases show what the checks let through.
TEST_F(ReportEditor, TheHeaderChecksStopASaveInScreenOrderWithTheirMessageAndFocus)
{
    const int id = addFullReport(QDate(2024, 5, 1));
    // One row per check: the change to make, the message it must raise (empty when the save
    // passes) and the widget that must get focus.
    struct Case {
        const char *what;
        std::function<void(EditorFixture &)> change;
        QString message;  // empty: the save goes through
        const char *focus;
    };
    // Small helpers shared by the case lambdas.
    auto time = [](EditorFixture &f, const char *name, QTime t) { f.child<QTimeEdit>(name)->setTime(t); };
    auto overtime = [](EditorFixture &f, bool on) { f.child<QCheckBox>("chk_OverWorking")->setChecked(on); };
    // Listed in screen order, and each case starts from a freshly opened report, so no case
    // depends on another's change.
    const Case cases[] = {
        {"no author", [](EditorFixture &f) { f.setText("C_InputMan", QString()); }, "記入者を入力して下さい。",
         "C_InputMan"},
        {"no weather", [](EditorFixture &f) { f.setText("C_Weather", QString()); }, "天気を入力して下さい。", "C_Weather"},
        {"start after end",
         [&](EditorFixture &f) {
             time(f, "tp_WorkingStart", QTime(9, 0));
             time(f, "tp_WorkingEnd", QTime(8, 0));
         },
         "始業時間または終業時間が不正です。", "tp_WorkingStart"},
        {"working end after the overtime start",
         [&](EditorFixture &f) {
             // The loaded working end is 17:30, so an overtime start of 17:00 begins before work
             // ends and is refused.
             overtime(f, true);
             time(f, "tp_OverWorkingStart", QTime(17, 0));
         },
         "時間外作業時間が不正です。", "tp_OverWorkingStart"},
        {"overtime start after its end",
         [&](EditorFixture &f) {
             overtime(f, true);
             // An overtime span from 18:00 to 17:45 ends before it starts.
             time(f, "tp_OverWorkingStart", QTime(18, 0));
             time(f, "tp_OverWorkingEnd", QTime(17, 45));
         },
         "時間外作業時間が不正です。", "tp_OverWorkingStart"},
        {"no work type", [](EditorFixture &f) { f.setText("C_Kosyu", QString()); }, "工種を入力して下さい。", "C_Kosyu"},
        {"a blank author and equal times pass",
         [&](EditorFixture &f) {
             // A single space counts as an author, and a start equal to the end is accepted: only
             // an empty box and a start after the end are refused.
             f.setText("C_InputMan", QStringLiteral(" "));
             time(f, "tp_WorkingStart", QTime(8, 0));
             time(f, "tp_WorkingEnd", QTime(8, 0));
         },
         QString(), nullptr},
        // Without overtime its hidden times are not stored, so they cannot refuse the save.
        {"no overtime: only the working time counts",
         [&](EditorFixture &f) {
             overtime(f, false);
             time(f, "tp_WorkingEnd", QTime(17, 30));
             time(f, "tp_OverWorkingStart", QTime(17, 0));
             time(f, "tp_OverWorkingEnd", QTime(16, 0));
         },
         QString(), nullptr},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // Reopened each time, which discards whatever the previous case left on screen.
        open(id);
        const QString before = dump();
        prompter.clear();
        c.change(*this);
        click("bt_Registration");
        // A passing case only checks the success message; its change is stored, and the next
        // reopen loads it.
        if (c.message.isEmpty()) {
            EXPECT_EQ(prompter.messages(), QStringList{"正常に登録されました"});
            continue;
        }
        EXPECT_EQ(prompter.messages(), QStringList{c.message});
        EXPECT_EQ(focusName(), QString::fromLatin1(c.focus));
        // A refused save writes nothing.
        EXPECT_EQ(dump(), before);
    }
}

TEST_F(ReportEditor, ASaveWithoutOvertimeStoresNoneAndTheMemosInCommaText)
{
    // Stored with overtime on, so turning it off shows what the save writes for a report without
    // overtime.
    const int id = addFullReport(QDate(2024, 5, 1), QStringLiteral("晴"), 1);
    open(id);
    child<QCheckBox>("chk_OverWorking")->setChecked(false);
    EXPECT_FALSE(child<QTimeEdit>("tp_OverWorkingStart")->isVisible());
    child<QPlainTextEdit>("m_WorkDetail")->setPlainText(QStringLiteral("足場組立\n資材 搬入"));
    child<QPlainTextEdit>("m_NextWorkSchedule")->setPlainText(QString());
    click("bt_Registration");
    EXPECT_EQ(prompter.messages(), QStringList{"正常に登録されました"});

    const std::optional<Report> r = readReport(db(), id);
    ASSERT_TRUE(r);
    // The flag is cleared and both overtime times are stored as 17:00 instead of the loaded 18:00
    // and 20:00.
    EXPECT_EQ(r->OverWorkingFlg, 0);
    EXPECT_EQ(r->OverWorkingStart, QTime(17, 0));
    EXPECT_EQ(r->OverWorkingEnd, QTime(17, 0));
    // One comma-separated item per memo line; the item with a space is written in quotes.
    EXPECT_EQ(r->WorkDetail, QStringLiteral("足場組立,\"資材 搬入\""));
    // An empty memo is stored as an empty string.
    EXPECT_EQ(r->NextWorkSchedule, QString());

    // Reopening splits the comma text back into the same lines.
    open(id);
    EXPECT_EQ(memoLines(child<QPlainTextEdit>("m_WorkDetail")), (QStringList{"足場組立", "資材 搬入"}));
    EXPECT_TRUE(child<QPlainTextEdit>("m_NextWorkSchedule")->toPlainText().isEmpty());
}

TEST_F(ReportEditor, KeptQuirkCumulativeQuantityTakesTheSecondUnitOfSeveralAndFormatsWithThousands)
{
    // Each case gives the quantities and units stored and the caption and unit the sum must
    // produce.
    struct Case {
        const char *what;
        QVector<QPair<double, QString>> stored;
        QString caption;
        QString unit;
    };
    // "m3" sorts before "t", so with 10 m3 and 5 t only the t rows are summed, giving "5.00t".
    // 1000 + 234.5 gives "1,234.50m3", and no rows give "0.00" with no unit.
    const Case cases[] = {
        {"two units: the second in ascending order", {{10, "m3"}, {5, "t"}}, "5.00t", "t"},
        {"one unit", {{12.5, "m3"}}, "12.50m3", "m3"},
        {"thousands", {{1000, "m3"}, {234.5, "m3"}}, "1,234.50m3", "m3"},
        {"nothing stored yet", {}, "0.00", ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // Clears every report, so each case sums only its own rows.
        tdb.exec(QStringLiteral("DELETE FROM T_ConstructionSitelog"));
        for (const auto &[quantity, unit] : c.stored) {
            // Every stored row is in P1 with the same work type and 種別, so all of them count.
            Report r = firstReport(QStringLiteral("P1"), QDate(2024, 5, 1));
            r.Kousyu = QStringLiteral("土工");
            r.Syubetu = QStringLiteral("掘削");
            r.Suryou = quantity;
            r.Tani = unit;
            NikkeiInsert(db(), r);
        }
        // Another work type and another project do not count.
        Report other = firstReport(QStringLiteral("P2"), QDate(2024, 5, 1));
        other.Kousyu = QStringLiteral("土工");
        other.Syubetu = QStringLiteral("掘削");
        other.Suryou = 99;
        other.Tani = QStringLiteral("m3");
        NikkeiInsert(db(), other);
        other.ExecutionManagementNumber = QStringLiteral("P1");
        other.Syubetu = QStringLiteral("埋戻し");
        NikkeiInsert(db(), other);

        // The sum for P1, 土工 and 掘削.
        const CumulativeQuantity q =
            cumulativeQuantity(db(), QStringLiteral("P1"), QStringLiteral("土工"), QStringLiteral("掘削"), QString());
        EXPECT_EQ(q.caption(), c.caption);
        EXPECT_EQ(q.unit, c.unit);
    }
    // The editor shows it on leaving the quantity box, replacing the unit typed.
    open(readReport(db(), tdb.scalar(QStringLiteral("SELECT MAX(NikkeiID) FROM T_ConstructionSitelog")).toInt())
             ->NikkeiID);
    // The report opened is the one with the highest id, the last row added above: P1 with 埋戻し and
    // 99 m3, alone of its kind, so the editor shows "99.00m3" and its unit replaces this "kg".
    setText("C_Tani", QStringLiteral("kg"));
    // Called directly, as leaving the quantity box does.
    editor->C_SuryouExit();
    EXPECT_EQ(child<QLabel>("lb_RuikeiSUM")->text(), QStringLiteral("99.00m3"));
    EXPECT_EQ(text("C_Tani"), QStringLiteral("m3"));
}

// Reports are stored on days one, three and four; the buttons step between stored reports and skip
// days without one.
TEST_F(ReportEditor, NextDayStepsToLaterReportsSavingQuietlyThenSaysThereIsNoMore)
{
    const int d1 = addFullReport(QDate(2024, 5, 1));
    const int d2 = addFullReport(QDate(2024, 5, 3));  // no report on 5/2: it is skipped
    const int d3 = addFullReport(QDate(2024, 5, 4));
    open(d1);
    // Moving saves without the checks: an empty author is stored.
    setText("C_InputMan", QString());
    click("bt_NextDay");
    // The move raised no message even though the author is empty.
    EXPECT_TRUE(prompter.entries.isEmpty());
    // The empty author was stored by the move, so moving skips the header checks.
    EXPECT_EQ(readReport(db(), d1)->InputMan, QString());
    EXPECT_EQ(editor->nikkeiId(), QString::number(d2));
    EXPECT_EQ(child<QDateEdit>("Dtp_WorkingDate")->date(), QDate(2024, 5, 3));
    click("bt_NextDay");
    EXPECT_EQ(editor->nikkeiId(), QString::number(d3));
    // On the newest report: once more shows it again, saying so in the status line, then the
    // list's end is reported.
    const QString noLater = QStringLiteral("翌日の方向には、これ以上日報はありません。");
    // The first press on the newest report stays on it and reports the end only in the status
    // line.
    click("bt_NextDay");
    EXPECT_EQ(editor->nikkeiId(), QString::number(d3));
    EXPECT_TRUE(prompter.entries.isEmpty());
    EXPECT_TRUE(child<QLabel>("lb_SaveRecord")->text().startsWith(noLater)) << child<QLabel>("lb_SaveRecord")->text().toStdString();
    // The second press shows the message box.
    click("bt_NextDay");
    EXPECT_EQ(prompter.messages(), QStringList{"データはありません。"});
    EXPECT_EQ(editor->nikkeiId(), QString::number(d3));
    // The status line now holds only the notice, with nothing after it.
    EXPECT_EQ(child<QLabel>("lb_SaveRecord")->text(), noLater);
    // And back: "前日" goes to the earlier days.
    prompter.clear();
    // Going back reaches the previous stored report, and the list's current row follows the
    // editor.
    click("bt_PreviousDay");
    EXPECT_EQ(editor->nikkeiId(), QString::number(d2));
    EXPECT_EQ(list->currentNikkeiId(), QString::number(d2));

    // Opened on the first row of a freshly read list, the start is already marked.
    open(d3);
    prompter.clear();
    click("bt_NextDay");
    EXPECT_EQ(prompter.messages(), QStringList{"データはありません。"});

    // The oldest report: 前日 says so the same way.
    open(d1);
    prompter.clear();
    click("bt_PreviousDay");
    EXPECT_EQ(editor->nikkeiId(), QString::number(d1));
    EXPECT_TRUE(child<QLabel>("lb_SaveRecord")->text().startsWith(QStringLiteral("前日の方向には、これ以上日報はありません。")));
}

// Moving to another day writes the report on screen only when something on it changed since it
// was loaded or saved: an unchanged report costs no write and no commit.
TEST_F(ReportEditor, MovingSavesOnlyAReportThatChanged)
{
    const int d1 = addFullReport(QDate(2024, 5, 1));
    const int d2 = addFullReport(QDate(2024, 5, 3));
    QStringList writes;
    // Records each statement whose first word is INSERT, UPDATE or DELETE; reads are ignored.
    watchStatements([&writes](const QString &sql, const QVariantList &) {
        // The first word after trimming, upper-cased so the letter case of the SQL does not
        // matter.
        const QString head = sql.trimmed().section(QLatin1Char(' '), 0, 0).toUpper();
        if (head == QLatin1String("INSERT") || head == QLatin1String("UPDATE") || head == QLatin1String("DELETE"))
            writes << sql;
    });
    open(d1);
    // Changed and changed back: nothing to write.
    setText("C_InputMan", QStringLiteral("佐藤"));
    setText("C_InputMan", QStringLiteral("山田"));
    // The author went away from its loaded value and back, so the move finds nothing changed and
    // writes nothing.
    click("bt_NextDay");
    EXPECT_EQ(editor->nikkeiId(), QString::number(d2));
    EXPECT_EQ(writes, QStringList());
    // A change is saved by the move, once.
    setText("C_InputMan", QStringLiteral("佐藤"));
    click("bt_PreviousDay");
    EXPECT_EQ(readReport(db(), d2)->InputMan, QStringLiteral("佐藤"));
    EXPECT_FALSE(writes.isEmpty());
    writes.clear();
    // The report was saved by the previous move and not changed since, so neither move writes.
    click("bt_NextDay");
    click("bt_PreviousDay");
    EXPECT_EQ(writes, QStringList());
    // Saved with 登　録 and moved: the save was the last write.
    setText("C_Weather", QStringLiteral("晴"));
    click("bt_Registration");
    // The number of writes the explicit save made; the move after it must add none.
    const qsizetype saved = writes.size();
    EXPECT_GT(saved, 0);
    click("bt_NextDay");
    EXPECT_EQ(writes.size(), saved);
    // Stops watching before the checks below read the database.
    watchStatements(nullptr);
    EXPECT_EQ(readReport(db(), d1)->Weather, QStringLiteral("晴"));
    EXPECT_TRUE(prompter.errors().isEmpty());
}

TEST_F(ReportEditor, AddingAReportCreatesThePlannedDayAndShowsItWithItsOwnQuantity)
{
    // Adding a report starts on the planned day of the report on screen.
    const int id = addFullReport(QDate(2024, 5, 5));  // planned for 2024/05/07
    tdb.exec(QStringLiteral("INSERT INTO T_MrkLaborer (NikkeiID, ExecutionManagementNumber, WorkingDate, LaborType, "
                            "Laborer, RomuId, NormalTime) VALUES (?, 'P1', '2024-05-05', '世話役', '佐藤', 1, 8)"),
             {id});
    open(id);
    // An empty author refuses and adds nothing.
    setText("C_InputMan", QString());
    click("bt_Add");
    EXPECT_EQ(prompter.messages(), QStringList{"記入者を入力して下さい。"});
    // Still only the one report is stored.
    EXPECT_EQ(tdb.scalar(QStringLiteral("SELECT COUNT(*) FROM T_ConstructionSitelog")).toInt(), 1);

    prompter.clear();
    setText("C_InputMan", QStringLiteral("山田"));
    // Makes the editor the active window, so setFocus takes effect and focusName can see it.
    QApplication::setActiveWindow(editor.get());
    // The focus is in the memo when adding, so the move to the author box below is the add's
    // doing.
    child<QWidget>("m_WorkDetail")->setFocus();
    click("bt_Add");
    EXPECT_TRUE(prompter.entries.isEmpty());
    // Typing goes on in the new day's author box.
    EXPECT_EQ(focusName(), QStringLiteral("C_InputMan"));
    // The new report is on screen only: it is stored by its first save, not before.
    EXPECT_EQ(tdb.scalar(QStringLiteral("SELECT COUNT(*) FROM T_ConstructionSitelog")).toInt(), 1);
    EXPECT_EQ(editor->nikkeiId(), QString());
    // The new report's day is the previous report's planned day, and its own planned day is one
    // day later.
    EXPECT_EQ(child<QDateEdit>("Dtp_WorkingDate")->date(), QDate(2024, 5, 7));
    EXPECT_EQ(child<QDateEdit>("dtp_WorkingPlanDate")->date(), QDate(2024, 5, 8));
    // Times start at 8:00 and 17:00, not at the previous report's 8:30 and 17:30.
    EXPECT_EQ(child<QTimeEdit>("tp_WorkingStart")->time(), QTime(8, 0));
    EXPECT_EQ(child<QTimeEdit>("tp_WorkingEnd")->time(), QTime(17, 0));
    EXPECT_FALSE(child<QCheckBox>("chk_OverWorking")->isChecked());
    for (const char *box : {"C_InputMan", "C_Weather", "C_Kosyu", "C_Syubetu", "C_Saibetu"})
        EXPECT_EQ(text(box), QString()) << box;
    EXPECT_TRUE(child<QPlainTextEdit>("m_WorkDetail")->toPlainText().isEmpty());
    EXPECT_TRUE(child<QLabel>("ImageWeather")->pixmap().isNull());
    // The new report's worker list starts empty.
    EXPECT_EQ(child<TStrColGrid>("scg_MRK")->cell(4, 1), QString());
    // The new report's own quantity, not the previous day's.
    EXPECT_EQ(child<QDoubleSpinBox>("C_Suryou")->value(), 0.0);
    EXPECT_EQ(child<QLabel>("lb_RuikeiSUM")->text(), QStringLiteral("0.00"));
    // The previous report was saved on the way with its rows.
    EXPECT_EQ(rows(QStringLiteral("T_MrkLaborer"), id), 1);

    // Saved, it is stored as shown, and the list stands on it.
    setText("C_InputMan", QStringLiteral("田中"));
    setText("C_Weather", QStringLiteral("晴"));
    setText("C_Kosyu", QStringLiteral("土工"));
    prompter.clear();
    click("bt_Registration");
    EXPECT_EQ(prompter.messages(), QStringList{"正常に登録されました"});
    const int added = tdb.scalar(QStringLiteral("SELECT MAX(NikkeiID) FROM T_ConstructionSitelog")).toInt();
    ASSERT_NE(added, id);
    // The stored report equals firstReport for the new day with only the three typed boxes set, so
    // every other field keeps those defaults.
    Report expected = firstReport(QStringLiteral("P1"), QDate(2024, 5, 7));
    expected.NikkeiID = added;
    expected.InputMan = QStringLiteral("田中");
    expected.Weather = QStringLiteral("晴");
    expected.Kousyu = QStringLiteral("土工");
    EXPECT_EQ(*readReport(db(), added), expected);
    EXPECT_EQ(editor->nikkeiId(), QString::number(added));
    // The list's current row is on the added report.
    EXPECT_EQ(list->currentNikkeiId(), QString::number(added));
}

// A save that breaks on one insert must undo all of its writes, and a move that saves first must
// keep the screen.
TEST_F(ReportEditor, ASaveThatFailsHalfWayLeavesTheStoredReportAsItWas)
{
    const int id = addFullReport(QDate(2024, 5, 1));
    // A later day, so "翌日" has somewhere to go and must save first.
    addFullReport(QDate(2024, 5, 2));  // a later day "翌日" would move to
    tdb.exec(QStringLiteral("INSERT INTO T_MrkLaborer (NikkeiID, ExecutionManagementNumber, WorkingDate, LaborType, "
                            "Laborer, RomuId, NormalTime) VALUES (?, 'P1', '2024-05-01', '世話役', '佐藤', 1, 8)"),
             {id});
    // With an outsourcing row on screen, the save has to insert into T_OutsourcingLaborer, which
    // the injector below makes fail.
    tdb.exec(QStringLiteral("INSERT INTO T_OutsourcingLaborer (NikkeiID, ExecutionManagementNumber, WorkingDate, "
                            "VendorName, Laborer, RomuId, NormalTime) VALUES (?, 'P1', '2024-05-01', 'A社', '鈴木', 1, 8)"),
             {id});
    open(id);
    const QString before = dump();
    // Makes inserts into that table fail while the injector lives; resetting the pointer below
    // ends it.
    auto fault = std::make_unique<FaultInjector>(db(), QStringLiteral("T_OutsourcingLaborer"),
                                                 FaultInjector::Kind::Insert, 1);
    setText("C_InputMan", QStringLiteral("別の人"));
    // The date change is part of the failed save too.
    child<QDateEdit>("Dtp_WorkingDate")->setDate(QDate(2024, 5, 9));
    click("bt_Registration");
    ASSERT_EQ(prompter.messages().size(), 1);
    // The message starts with the fixed prefix and carries the injector's text.
    EXPECT_TRUE(prompter.messages().front().startsWith(QStringLiteral("無効な状態:")));
    EXPECT_TRUE(prompter.messages().front().contains(FaultInjector::message()));
    // An equal dump shows that everything the save wrote before the failure was undone.
    EXPECT_EQ(dump(), before);
    // A move to another day saves first: when that fails the report stays on screen with what
    // was typed, and the list stays on its row.
    prompter.clear();
    click("bt_NextDay");
    ASSERT_EQ(prompter.messages().size(), 1);
    EXPECT_TRUE(prompter.messages().front().startsWith(QStringLiteral("無効な状態:")));
    EXPECT_EQ(editor->nikkeiId(), QString::number(id));
    EXPECT_EQ(list->currentNikkeiId(), QString::number(id));
    EXPECT_EQ(text("C_InputMan"), QStringLiteral("別の人"));
    // Still nothing stored from the failed move.
    EXPECT_EQ(dump(), before);
    // Nothing typed is lost: once the fault is gone the same save goes through.
    fault.reset();
    prompter.clear();
    click("bt_Registration");
    EXPECT_EQ(prompter.messages(), QStringList{"正常に登録されました"});
    // Once the injector is gone, the same screen saves with what was typed.
    EXPECT_EQ(readReport(db(), id)->InputMan, QStringLiteral("別の人"));
}

TEST_F(ReportEditor, ChangingTheDateMovesThePlannedDayAndTheDetailRows)
{
    const int id = addFullReport(QDate(2024, 5, 1));
    tdb.exec(QStringLiteral("INSERT INTO T_MrkLaborer (NikkeiID, ExecutionManagementNumber, WorkingDate, LaborType, "
                            "Laborer, RomuId, NormalTime) VALUES (?, 'P1', '2024-05-01', '世話役', '佐藤', 1, 8)"),
             {id});
    open(id);
    // Loading keeps the stored planned day.
    EXPECT_EQ(child<QDateEdit>("dtp_WorkingPlanDate")->date(), QDate(2024, 5, 3));
    child<QDateEdit>("Dtp_WorkingDate")->setDate(QDate(2024, 5, 10));
    // Changing the working day sets the planned day to the next day, while loading kept the stored
    // plan, two days after the report's day.
    EXPECT_EQ(child<QDateEdit>("dtp_WorkingPlanDate")->date(), QDate(2024, 5, 11));
    click("bt_Registration");
    EXPECT_EQ(readReport(db(), id)->WorkingDate, QDate(2024, 5, 10));
    // The worker row moved to the new day together with the report.
    EXPECT_EQ(stored(QStringLiteral("T_MrkLaborer"), id, QStringLiteral("WorkingDate, Laborer")),
              QStringList{"2024-05-10|佐藤"});
}

TEST_F(ReportEditor, ResizingKeepsWhatWasTypedAndLoadingShowsNoTimeMessages)
{
    // The stored times break the order: loading shows them without complaint.
    Report r = firstReport(QStringLiteral("P1"), QDate(2024, 5, 1));
    // A start later than the day's end as stored.
    r.WorkingStart = QTime(18, 0);
    const int id = NikkeiInsert(db(), r);
    open(id);
    // Loading runs no time check.
    EXPECT_TRUE(prompter.entries.isEmpty());
    child<QPlainTextEdit>("m_WorkDetail")->setPlainText(QStringLiteral("未保存の作業"));
    // Resizing only lays out again and does not reload, so the unsaved memo text stays.
    editor->resize(editor->size() - QSize(200, 100));
    QApplication::processEvents();
    EXPECT_EQ(child<QPlainTextEdit>("m_WorkDetail")->toPlainText(), QStringLiteral("未保存の作業"));
    // A change the user makes is checked when the picker is left.
    auto *end = child<QTimeEdit>("tp_WorkingEnd");
    end->setFocus();
    // Setting the time raises nothing; the check runs when editingFinished fires.
    end->setTime(QTime(17, 30));
    EXPECT_TRUE(prompter.entries.isEmpty());
    emit end->editingFinished();
    // The stored start of 18:00 is after the new end of 17:30.
    EXPECT_EQ(prompter.messages(), QStringList{"始業時間または終業時間が不正です。"});
}

TEST_F(ReportEditor, ClosingAsksWhetherToSaveAlsoFromTheTitleBar)
{
    const int id = addFullReport(QDate(2024, 5, 1));
    open(id);
    QString closedOn;
    // Records the id that the closing signal carries.
    QObject::connect(editor.get(), &TF_Nippou::closing, [&](const QString &i) { closedOn = i; });

    // Yes with a check that refuses: the window stays open with what was typed.
    setText("C_InputMan", QString());
    // Yes to saving, then the empty author refuses the save, so the window stays open.
    prompter.answers.enqueue(true);
    editor->close();
    EXPECT_EQ(prompter.texts(), (QStringList{"データを更新しますか？", "記入者を入力して下さい。"}));
    EXPECT_TRUE(editor->isVisible());

    // Escape asks too; キャンセル (Escape on the question) goes back to the report, nothing lost.
    prompter.clear();
    setText("C_InputMan", QStringLiteral("未保存"));
    // Escape's question has three answers, taken from saveAnswers rather than answers.
    prompter.saveAnswers.enqueue(Prompter::SaveAnswer::Cancel);
    QTest::keyClick(editor.get(), Qt::Key_Escape);
    EXPECT_EQ(prompter.texts(), QStringList{"データを更新しますか？"});
    EXPECT_TRUE(editor->isVisible());
    EXPECT_EQ(text("C_InputMan"), QStringLiteral("未保存"));
    // Cancel wrote nothing: the stored author is unchanged.
    EXPECT_EQ(readReport(db(), id)->InputMan, QStringLiteral("山田"));

    // Yes: saved with the success message, closed.
    prompter.clear();
    setText("C_InputMan", QStringLiteral("田中"));
    prompter.answers.enqueue(true);
    click("bt_Close");
    // Asked first, then saved with the success message.
    EXPECT_EQ(prompter.texts(), (QStringList{"データを更新しますか？", "正常に登録されました"}));
    EXPECT_FALSE(editor->isVisible());
    // closing carries the id of the report that was shown.
    EXPECT_EQ(closedOn, QString::number(id));
    EXPECT_EQ(readReport(db(), id)->InputMan, QStringLiteral("田中"));

    // No: closed, nothing saved.
    open(id);
    prompter.clear();
    setText("C_InputMan", QStringLiteral("鈴木"));
    prompter.answers.enqueue(false);
    editor->close();
    EXPECT_EQ(prompter.texts(), QStringList{"データを更新しますか？"});
    EXPECT_FALSE(editor->isVisible());
    // No closes without saving, so the earlier save's author remains.
    EXPECT_EQ(readReport(db(), id)->InputMan, QStringLiteral("田中"));
}

TEST_F(ReportEditor, SelectFromTheListOpensTheEditorHiddenListAndReturnsOnTheReportShownLast)
{
    const int first = addFullReport(QDate(2024, 5, 1));
    const int second = addFullReport(QDate(2024, 5, 2));
    addFullReport(QDate(2024, 5, 3));
    // A list window for P1, built directly on the fixture's database and prompter.
    TF_NikkeiItiran w(db(), prompter, QStringLiteral("P1"), QStringLiteral("市道改良工事"), QStringLiteral("山田建設"));
    w.show();
    // The list is newest first, so row 1 is the middle report.
    w.reportList().records().setCurrentRow(1);  // the second report selected
    bool listHidden = false;
    QString opened;
    // Runs once bt_SELECT has opened the editor and its modal loop is turning.
    QTimer::singleShot(0, &w, [&] {
        auto *ed = qobject_cast<TF_Nippou *>(QApplication::activeModalWidget());
        ASSERT_NE(ed, nullptr);
        // The list is hidden while the editor is open.
        listHidden = !w.isVisible();
        opened = ed->nikkeiId();
        // Previous day moves the editor to the first report.
        QTest::mouseClick(ed->findChild<QPushButton *>(QStringLiteral("bt_PreviousDay")), Qt::LeftButton);
        // No to the save question that closing asks.
        prompter.answers.enqueue(false);
        QTest::mouseClick(ed->findChild<QPushButton *>(QStringLiteral("bt_Close")), Qt::LeftButton);
    });
    // Returns only when the editor has closed.
    QTest::mouseClick(w.findChild<QPushButton *>(QStringLiteral("bt_SELECT")), Qt::LeftButton);
    EXPECT_TRUE(listHidden);
    EXPECT_EQ(opened, QString::number(second));
    EXPECT_TRUE(w.isVisible());
    // The list stands on the report shown last, not on the one selected before opening.
    EXPECT_EQ(w.selectedNikkeiId(), QString::number(first));
}

TEST_F(ReportEditor, EnterOrADoubleClickOnAReportOfTheListOpensIt)
{
    addFullReport(QDate(2024, 5, 1));
    const int second = addFullReport(QDate(2024, 5, 2));
    TF_NikkeiItiran w(db(), prompter, QStringLiteral("P1"), QStringLiteral("市道改良工事"), QStringLiteral("山田建設"));
    w.show();
    auto *grid = w.findChild<QTableView *>(QStringLiteral("dbg_NikkeiItiran"));
    ASSERT_NE(grid, nullptr);
    // Once by Enter and once by double click, each time reselecting row 0.
    for (const bool byKey : {true, false}) {
        QString opened;
        // Queued on each pass, because each opening of the editor needs its own callback.
        QTimer::singleShot(0, &w, [&] {
            auto *ed = qobject_cast<TF_Nippou *>(QApplication::activeModalWidget());
            ASSERT_NE(ed, nullptr);
            opened = ed->nikkeiId();
            prompter.answers.enqueue(false);
            QTest::mouseClick(ed->findChild<QPushButton *>(QStringLiteral("bt_Close")), Qt::LeftButton);
        });
        w.reportList().records().setCurrentRow(0);  // newest first: the second report
        grid->setFocus();
        if (byKey) {
            QTest::keyClick(grid, Qt::Key_Return);
        } else {
            const QRect cell = grid->visualRect(grid->model()->index(0, 2));
            // A double click is a press and release followed by the second press, as a mouse sends it.
            QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, cell.center());
            QTest::mouseDClick(grid->viewport(), Qt::LeftButton, {}, cell.center());
        }
        EXPECT_EQ(opened, QString::number(second)) << (byKey ? "Enter" : "double click");
        // The list is visible again after the editor closes.
        EXPECT_TRUE(w.isVisible());
    }
}

TEST_F(ReportEditor, PrintShowsThePreviewOfTheReportOnScreen)
{
    // An earlier report of the same kind, so the cumulative quantity counts two rows.
    addFullReport(QDate(2024, 4, 30));
    const int id = addFullReport(QDate(2024, 5, 1));
    open(id);
    ASSERT_EQ(child<QLabel>("lb_RuikeiSUM")->text(), QStringLiteral("25.00m3"));
    // The printout says what the screen says: a changed screen is saved first when the user agrees.
    setText("C_Weather", QStringLiteral("みぞれ"));
    // Yes to "登録してから印刷しますか？", so the changed weather is saved before printing.
    prompter.answers.enqueue(true);
    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("日報.pdf"));
    // The path the save dialog returns for the PDF.
    prompter.files.enqueue(pdf);
    QString shown;
    // Runs inside the preview's modal loop: it records the dialog's class, saves a PDF through the
    // act_SavePdf action and closes the preview.
    QTimer::singleShot(0, editor.get(), [&] {
        if (QWidget *preview = QApplication::activeModalWidget()) {
            shown = QString::fromLatin1(preview->metaObject()->className());
            if (auto *save = preview->findChild<QAction *>(QStringLiteral("act_SavePdf")))
                save->trigger();
            preview->close();
        }
    });
    click("bt_NippouPrint");
    EXPECT_EQ(shown, QStringLiteral("QPrintPreviewDialog"));
    // Without the file nothing below can be read; the recorded prompter texts are printed on
    // failure.
    ASSERT_TRUE(QFile::exists(pdf)) << prompter.texts().join('\n').toStdString();
    EXPECT_EQ(prompter.errors(), QStringList());
    EXPECT_EQ(prompter.questions(), QStringList{"登録してから印刷しますか？"});
    EXPECT_EQ(readReport(db(), id)->Weather, QStringLiteral("みぞれ"));

    // pdftotext given "-" writes the PDF's text to standard output, read below.
    QProcess text;
    text.start(QStringLiteral("pdftotext"), {pdf, QStringLiteral("-")});
    text.waitForFinished(30000);
    const QString printed = QString::fromUtf8(text.readAllStandardOutput());
    // The printout holds the saved weather, the cumulative quantity and the working day in
    // Japanese era form.
    for (const QString &value :
         {QStringLiteral("みぞれ"), QStringLiteral("25.00m3"), QStringLiteral("令和6年 5月 1日(水)")})
        EXPECT_TRUE(printed.contains(value)) << value.toStdString() << " in\n" << printed.toStdString();
    // The old weather is absent, so the printout was made after the save.
    EXPECT_FALSE(printed.contains(QStringLiteral("雨時々曇")));
}

TEST_F(ReportEditor, EnterMovesThroughTheFieldsButMakesANewLineInTheMemos)
{
    const int id = addFullReport(QDate(2024, 5, 1));
    open(id);
    // Makes the editor active, so focus moves by key are visible to focusName.
    QApplication::setActiveWindow(editor.get());
    // The order Enter must follow through the header, ending in the work memo.
    const char *order[] = {"Dtp_WorkingDate", "C_InputMan", "C_Weather", "C_Kosyu", "C_Syubetu", "C_Saibetu",
                           "C_Suryou", "C_Tani", "tp_WorkingStart", "tp_WorkingEnd", "m_WorkDetail"};
    child<QWidget>(order[0])->setFocus();
    for (size_t i = 1; i < std::size(order); ++i) {
        // Enter from each field moves to the next one in the list.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        EXPECT_EQ(focusName(), QString::fromLatin1(order[i]));
    }
    auto *memo = child<QPlainTextEdit>("m_WorkDetail");
    memo->moveCursor(QTextCursor::End);
    // In the memo, Enter adds a line at the end and keeps the focus.
    QTest::keyClick(memo, Qt::Key_Return);
    EXPECT_EQ(focusName(), QStringLiteral("m_WorkDetail"));
    EXPECT_EQ(memo->toPlainText(), QStringLiteral("足場組立\n資材 搬入\n"));
    // The overtime box, no tab stop, answers to Alt+O and leads on to the overtime times.
    QTest::keyClick(memo, Qt::Key_O, Qt::AltModifier);
    EXPECT_TRUE(child<QCheckBox>("chk_OverWorking")->isChecked());
    EXPECT_EQ(focusName(), QStringLiteral("tp_OverWorkingStart"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    EXPECT_EQ(focusName(), QStringLiteral("tp_OverWorkingEnd"));
    // Alt+O again unchecks the box, hides the overtime times and returns the focus to the working
    // end.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_O, Qt::AltModifier);
    EXPECT_FALSE(child<QCheckBox>("chk_OverWorking")->isChecked());
    EXPECT_FALSE(child<QWidget>("tp_OverWorkingEnd")->isVisible());
    EXPECT_EQ(focusName(), QStringLiteral("tp_WorkingEnd"));
    memo->setFocus();
    // Tab leaves the memo as from any field.
    QTest::keyClick(memo, Qt::Key_Tab);
    EXPECT_EQ(focusName(), QStringLiteral("dtp_WorkingPlanDate"));

    // In the panel, Enter walks the boxes and on "追　加" adds the entry.
    child<QTabWidget>("pgc_ConstructionSitelog")->setCurrentIndex(0);
    // The first tab holds the own-company worker panel.
    child<QWidget>("cb_MRK_LaborType")->setFocus();
    setText("cb_MRK_LaborType", QStringLiteral("世話役"));
    for (const char *next : {"cb_MRK_Laborer", "Nb_MRK_NormalTime", "nb_MRK_OverTime", "nb_MRK_ShinyaTime",
                             "DT_MRK_StartTime", "DT_MRK_EndTime", "B_MRK_Add"}) {
        // The worker's name is typed while its box has focus, before Enter leaves it.
        if (focusName() == QStringLiteral("cb_MRK_Laborer"))
            setText("cb_MRK_Laborer", QStringLiteral("佐藤"));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        EXPECT_EQ(focusName(), QString::fromLatin1(next));
    }
    // Enter on "B_MRK_Add" adds the entry as the first row and returns to the first box for the
    // next entry.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    EXPECT_EQ(child<TStrColGrid>("scg_MRK")->cell(4, 1), QStringLiteral("佐藤"));
    EXPECT_EQ(focusName(), QStringLiteral("cb_MRK_LaborType"));
}

TEST_F(ReportEditor, EnterOnADateThatDoesNotExistStaysInTheDateBox)
{
    const int id = addFullReport(QDate(2024, 5, 1));
    open(id);
    QApplication::setActiveWindow(editor.get());
    auto *date = child<DateEdit>("Dtp_WorkingDate");
    date->setFocus();
    // A month 13 does not exist.
    QTest::keyClicks(date, "2024/13/01");
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    // The user sees what was refused where it was typed, and the report keeps its date.
    EXPECT_EQ(focusName(), QStringLiteral("Dtp_WorkingDate"));
    // DateEdit's isRefused marks text it did not accept.
    EXPECT_TRUE(date->isRefused());
    EXPECT_EQ(date->date(), QDate(2024, 5, 1));
    // The planned day did not follow the refused date.
    EXPECT_EQ(child<QDateEdit>("dtp_WorkingPlanDate")->date(), QDate(2024, 5, 3));
    // Corrected, Enter takes it and moves on.
    QTest::keyClick(date, Qt::Key_Escape);
    // After Escape, a valid date is typed into the same box.
    QTest::keyClicks(date, "2024/05/07");
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    EXPECT_EQ(focusName(), QStringLiteral("C_InputMan"));
    EXPECT_EQ(date->date(), QDate(2024, 5, 7));
    // The planned day follows the accepted date by one day.
    EXPECT_EQ(child<QDateEdit>("dtp_WorkingPlanDate")->date(), QDate(2024, 5, 8));
}

TEST_F(ReportEditor, ASaveAfterSomeoneElseChangedTheReportAsksToOverwriteOrReload)
{
    const int id = addFullReport(QDate(2024, 5, 1), QStringLiteral("晴"));
    const QString pleaseChoose = QStringLiteral("この日報は、開いた後に他の人が登録し直しました。");

    // Another PC saves the report while it is open here; this user declines to overwrite.
    open(id);
    setText("C_InputMan", QStringLiteral("鈴木"));
    // Another writer changes the stored weather after the report was opened here.
    tdb.exec(QStringLiteral("UPDATE T_ConstructionSitelog SET Weather = '雪' WHERE NikkeiID = ?"), {id});
    // Cancel on the three-way question keeps the screen and writes nothing.
    prompter.saveAnswers.enqueue(Prompter::SaveAnswer::Cancel);
    click("bt_Registration");
    EXPECT_EQ(text("C_InputMan"), QStringLiteral("鈴木")) << "Escape keeps what was typed, unsaved";
    EXPECT_EQ(readReport(db(), id)->InputMan, QStringLiteral("山田"));
    EXPECT_FALSE(prompter.messages().contains(QStringLiteral("正常に登録されました")));
    prompter.entries.clear();
    prompter.saveAnswers.enqueue(Prompter::SaveAnswer::No);
    click("bt_Registration");
    // Each save that meets a change asks once.
    ASSERT_EQ(prompter.questions().size(), 1);
    EXPECT_TRUE(prompter.questions().first().startsWith(pleaseChoose)) << prompter.questions().first().toStdString();
    EXPECT_TRUE(prompter.entries.first().defaultCancel) << "Enter alone keeps both saves";
    EXPECT_FALSE(prompter.messages().contains(QStringLiteral("正常に登録されました")));
    EXPECT_EQ(readReport(db(), id)->InputMan, QStringLiteral("山田")) << "nothing was written";
    // No reloads the stored report, replacing what was typed, including the author.
    EXPECT_EQ(text("C_Weather"), QStringLiteral("雪")) << "the stored report is shown again";
    EXPECT_EQ(text("C_InputMan"), QStringLiteral("山田"));

    // The reloaded report saves without a question; a later change elsewhere asks again, and Yes overwrites.
    prompter.entries.clear();
    // After the reload the stored report matches what was loaded, so the save asks nothing.
    click("bt_Registration");
    EXPECT_TRUE(prompter.questions().isEmpty());
    setText("C_InputMan", QStringLiteral("鈴木"));
    // A change to the worker rows alone also counts as a change by someone else.
    tdb.exec(QStringLiteral("UPDATE T_MrkLaborer SET Laborer = '他' WHERE NikkeiID = ?"), {id});
    tdb.exec(QStringLiteral("INSERT INTO T_MrkLaborer (NikkeiID, ExecutionManagementNumber, WorkingDate, Laborer, RomuId)"
                            " VALUES (?, 'P1', '2024-05-01', '他の人', 1)"),
             {id});
    // Yes writes the screen over the stored report, detail rows included.
    prompter.saveAnswers.enqueue(Prompter::SaveAnswer::Yes);
    click("bt_Registration");
    EXPECT_EQ(prompter.questions().size(), 1);
    EXPECT_TRUE(prompter.messages().contains(QStringLiteral("正常に登録されました")));
    EXPECT_EQ(readReport(db(), id)->InputMan, QStringLiteral("鈴木"));
    EXPECT_EQ(stored(QStringLiteral("T_MrkLaborer"), id, QStringLiteral("Laborer")), QStringList())
        << "the screen's (empty) list replaced the other's row";
}

TEST_F(ReportEditor, ASaveOfAReportSomeoneElseDeletedKeepsTheScreenAndCreatesNothingUnasked)
{
    const int id = addFullReport(QDate(2024, 5, 1), QStringLiteral("晴"));
    const int other = addFullReport(QDate(2024, 5, 2), QStringLiteral("晴"));
    open(id);
    auto *mrk = child<TStrColGrid>("scg_MRK");
    // A worker row typed on screen before the report is deleted.
    mrk->setCell(4, 1, QStringLiteral("佐藤"));
    mrk->setCell(6, 1, QStringLiteral("8.00"));
    // The report vanishes from the database while it is open here.
    tdb.exec(QStringLiteral("DELETE FROM T_ConstructionSitelog WHERE NikkeiID = ?"), {id});
    // No to the question about the deleted report.
    prompter.answers.enqueue(false);
    click("bt_Registration");
    ASSERT_FALSE(prompter.questions().isEmpty());
    EXPECT_TRUE(
        prompter.questions().last().startsWith(QStringLiteral("この日報は、開いた後に他の人が削除しました。")));
    // いいえ: the screen stays with what was typed, and nothing is stored.
    EXPECT_TRUE(editor->isVisible());
    EXPECT_EQ(mrk->cell(4, 1), QStringLiteral("佐藤"));
    EXPECT_FALSE(readReport(db(), id));
    // No worker rows were stored under the deleted report's id.
    EXPECT_EQ(tdb.scalar(QStringLiteral("SELECT count(*) FROM T_MrkLaborer WHERE NikkeiID = ?"), {id}).toInt(), 0);
    // The other report is untouched.
    EXPECT_TRUE(readReport(db(), other));
}

TEST_F(ReportEditor, TheStatusLineSaysWhoSavedTheReportLastAndFromWhere)
{
    const int id = addFullReport(QDate(2024, 5, 1), QStringLiteral("晴"), 1);
    // Saved from a phone before the office opens it.
    writeSaveRecord(db(), id,
                    {QStringLiteral("現場 太郎"), QDateTime(QDate(2024, 5, 1), QTime(17, 42)), SaveVia::Phone});
    // The status line shows the save record written before opening: time, name and the phone as
    // the source.
    open(id);
    EXPECT_EQ(child<QLabel>("lb_SaveRecord")->text(),
              QStringLiteral("最終登録: 2024/05/01 17:42　現場 太郎（現場の端末）"));

    // The save records the user name from USER, set here.
    qputenv("USER", "office-user");
    click("bt_Registration");
    const std::optional<SaveRecord> record = readSaveRecord(db(), id);
    ASSERT_TRUE(record);
    EXPECT_EQ(record->savedBy, QStringLiteral("office-user"));
    // A save from the editor is marked as made from the office.
    EXPECT_EQ(record->via, SaveVia::Office);
    EXPECT_TRUE(child<QLabel>("lb_SaveRecord")->text().contains(QStringLiteral("office-user（事務所）")));
}

TEST_F(ReportEditor, EnteringTheWorkMemoFromTheKeyboardPutsTheCursorAfterItsText)
{
    const int id = addFullReport(QDate(2024, 5, 1));
    // Stored as comma text, so the memo shows two lines.
    tdb.exec(QStringLiteral("UPDATE T_ConstructionSitelog SET WorkDetail = ? WHERE NikkeiID = ?"),
             {QStringLiteral("足場組立,資材搬入"), id});
    open(id);
    QApplication::setActiveWindow(editor.get());
    auto *memo = child<QPlainTextEdit>("m_WorkDetail");
    // Enter from the field before it moves the focus on as Tab does.
    QWidget *before = memo->previousInFocusChain();
    // Steps back through the focus chain to the nearest enabled, visible widget that takes Tab
    // focus.
    while (before && !(before->isEnabled() && before->isVisible() && (before->focusPolicy() & Qt::TabFocus)))
        before = before->previousInFocusChain();
    ASSERT_NE(before, nullptr);
    before->setFocus();
    QTest::keyClick(before, Qt::Key_Tab);
    ASSERT_EQ(editor->focusWidget(), memo);
    // The cursor lands at the end of the text, not at its start.
    EXPECT_EQ(memo->textCursor().position(), memo->toPlainText().size());
    // Typing goes on after the text, a new line below the last.
    QTest::keyClick(memo, Qt::Key_Return);
    QTest::keyClicks(memo, "x");
    // Enter at the end adds a new line below the last one.
    EXPECT_EQ(memo->toPlainText(), QStringLiteral("足場組立\n資材搬入\nx"));
}

TEST_F(ReportEditor, OpenedFromAnotherWindowTheEditorShowsThatReportAndSaysWhenItIsGone)
{
    addFullReport(QDate(2024, 5, 1));
    const int wanted = addFullReport(QDate(2024, 5, 2));
    addFullReport(QDate(2024, 5, 3));
    QString shown;
    // whenModal runs the callback once the editor is up; closing it lets openReportInEditor
    // return.
    whenModal<TF_Nippou>([&](TF_Nippou *e) {
        shown = e->nikkeiId();
        e->done(QDialog::Rejected);
    });
    openReportInEditor(db(), prompter, QStringLiteral("P1"), wanted, QStringLiteral("山田建設"), nullptr);
    EXPECT_EQ(shown, QString::number(wanted));

    prompter.clear();
    // An id beyond the three stored finds no report, and the message says it was deleted.
    openReportInEditor(db(), prompter, QStringLiteral("P1"), wanted + 100, QStringLiteral("山田建設"), nullptr);
    EXPECT_EQ(prompter.messages(), QStringList{QStringLiteral("この日報は削除されています。")});
}

TEST_F(ReportEditor, ADetailListThatCannotBeReadIsReportedAndTheOtherListsLoad)
{
    const int id = addFullReport(QDate(2024, 5, 1));
    // Adds rows to each detail list of the report.
    addDetailRows(id, QStringLiteral("P1"));
    // Renaming the table makes reading that one list fail.
    tdb.exec(QStringLiteral("ALTER TABLE T_ExistsQualificationPerson RENAME TO T_Gone"));
    open(id);
    EXPECT_TRUE(prompter.messages().contains(QStringLiteral("無効な状態　データベース接続が無効です。\n")))
        << prompter.messages().join(QLatin1Char('|')).toStdString();
    // Each of the other lists still shows its two rows.
    for (DetailFamily f : {DetailFamily::Mrk, DetailFamily::Outsourcing, DetailFamily::UsingHeavyMachine})
        EXPECT_EQ(filledGridRows(editor->grid(f)).size(), 2) << int(f);
}

TEST_F(ReportEditor, AtTwelveEightyBySevenTwentyBothLabourListsShowEveryColumn)
{
    const int id = addFullReport(QDate(2024, 5, 1));
    tdb.exec(QStringLiteral(
                 "INSERT INTO T_OutsourcingLaborer (NikkeiID, ExecutionManagementNumber, WorkingDate, "
                 "Outsourcing_Type, VendorName, LaborType, Laborer, RomuId, NormalTime, StartTime, EndTime) "
                 "VALUES (?, 'P1', '2024-05-01', '機械・製缶工事', '西部警備保障', '交通誘導員', '高橋　勇気', 1, "
                 "8, '08:00', '17:00')"),
             {id});
    open(id);
    // Leaves any maximised state first, so setGeometry takes effect.
    editor->setWindowState(Qt::WindowNoState);
    editor->setGeometry(0, 0, 1280, 690);  // the screen less the title bar and the task bar
    auto *pages = child<QTabWidget>("pgc_ConstructionSitelog");
    for (const char *name : {"scg_MRK", "scg_Outsourcing"}) {
        auto *grid = child<TStrColGrid>(name);
        // Shows each list's tab and lets the layout run before the widths are summed.
        pages->setCurrentWidget(grid->parentWidget());
        QApplication::processEvents();
        int columns = 0;
        for (int c = 0; c < grid->colCount(); ++c)
            columns += grid->colWidth(c);
        // The summed column widths fit the viewport, so no horizontal scroll is needed.
        EXPECT_LE(columns, grid->viewport()->width()) << name;
        EXPECT_EQ(grid->horizontalScrollBar()->maximum(), 0) << name;
    }
}

// Another copy of the program holds the file while the editor reads its lists and the cumulative
// quantity: each message begins as specified and says why (the file is locked, with what to do).
TEST_F(ReportEditor, ReadsOnALockedFileSayWhyTheyFailed)
{
    // Runs only where the database is a local file that another connection can lock.
    SKIP_ON_SERVER();
    const int id = addFullReport(QDate(2024, 5, 1));
    open(id);
    prompter.clear();
    // SQLite waits at most 100 ms for a lock before the read fails.
    runQuery(db(), QStringLiteral("PRAGMA busy_timeout = 100"));
    // A second connection, as another copy of the program would open it.
    DataModule other(tdb.settings(), QStringLiteral("other_copy"));
    other.open();
    // Holds an exclusive lock on the file until the ROLLBACK below.
    runQuery(other.db(), QStringLiteral("BEGIN EXCLUSIVE"));
    // Each read to try, with the word it reads.
    const std::pair<const char *, std::function<void()>> reads[] = {
        {"種別", [&] { editor->C_SyubetuDropDown(); }},
        {"細別", [&] { editor->C_SaibetuDropDown(); }},
        {"累計数量", [&] { editor->SuryouSUM(); }},
    };
    for (const auto &[what, read] : reads) {
        prompter.clear();
        read();
        // Exactly one message per failed read.
        ASSERT_EQ(prompter.messages().size(), 1) << what;
        const QString message = prompter.messages().front();
        EXPECT_TRUE(message.startsWith(QStringLiteral("無効な状態:\n"))) << what << message.toStdString();
        EXPECT_TRUE(message.contains(failureExplanation(DbFailure::Locked))) << what << message.toStdString();
    }
    // Releases the lock so the fixture can clean up.
    runQuery(other.db(), QStringLiteral("ROLLBACK"));
}
