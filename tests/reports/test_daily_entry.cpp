// Daily entry that never stores wrong hours: the clipboard of the labour lists, the bounds of hour
// values at the panel, the paste and the save, typed dates and times taken however a box is left,
// the question before a second report for a day, and rows that keep their look when pushed down.

#include "editor_fixture.h"

#include "common/time_edit.h"
#include "reports/detail_clipboard.h"
#include "reports/detail_grid_store.h"
#include "reports/detail_values.h"
#include "reports/report_save_store.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

#include <cmath>
#include <limits>

namespace {

// The own-company list: 労務種別 3, 氏名 4, hours 6-8, times 9-10; 0-2 and 5 are hidden.
constexpr int Type = 3, Name = 4, Normal = 6, Over = 7, Night = 8, Start = 9, End = 10;

class DailyEntry : public EditorFixture {
public:
    int id = 0;

    void SetUp() override
    {
        EditorFixture::SetUp();
        id = addFullReport(QDate(2024, 5, 1));
    }

    TStrColGrid *mrk() { return child<TStrColGrid>("scg_MRK"); }

    void mrkEntry(const QString &type, const QString &name, double normal, double over = 0, double night = 0)
    {
        setText("cb_MRK_LaborType", type);
        setText("cb_MRK_Laborer", name);
        child<QDoubleSpinBox>("Nb_MRK_NormalTime")->setValue(normal);
        child<QDoubleSpinBox>("nb_MRK_OverTime")->setValue(over);
        child<QDoubleSpinBox>("nb_MRK_ShinyaTime")->setValue(night);
        click("B_MRK_Add");
    }

    // Every cell of the data rows, to show that a refused paste changed nothing.
    QVector<QStringList> cells(TStrColGrid *g)
    {
        QVector<QStringList> out;
        for (int r = 1; r < g->rowCount(); ++r)
            out << g->rowTexts(r);
        return out;
    }

    QStringList shownRow(int row)
    {
        QStringList out;
        for (int c : {Type, Name, Normal, Over, Night, Start, End})
            out << mrk()->cell(c, row);
        return out;
    }

    void pasteText(const QString &text, int col, int row)
    {
        mrk()->setFocus();
        mrk()->setCurrentCell(col, row);
        QGuiApplication::clipboard()->setText(text);
        QTest::keyClick(mrk(), Qt::Key_V, Qt::ControlModifier);
    }
};

}  // namespace

TEST_F(DailyEntry, PastedSpreadsheetTextFillsTheShownColumnsAndABadCellRefusesAll)
{
    struct Case {
        const char *name;
        QString text;
        int col;
        QVector<QStringList> rows;  // shown cells of rows 1, 2, ... afterwards
        QString refusal;            // part of the message when the paste is refused
    };
    const QString noHours[] = {"", "", ""};
    (void)noHours;
    const Case cases[] = {
        {"shown columns, CR LF",
         "鳶\t山本\t8\t1\t0\t8:00\t17:00\r\n土工\t中村\t7.5\t\t\t\t\r\n",
         Type,
         {{"鳶", "山本", "8", "1", "0", "08:00", "17:00"}, {"土工", "中村", "7.5", "", "", "", ""}},
         {}},
        {"LF, no final line break",
         "鳶\t山本\n土工\t中村",
         Type,
         {{"鳶", "山本", "", "", "", "", ""}, {"土工", "中村", "", "", "", "", ""}},
         {}},
        {"from the current shown column", "山本\t8\r\n", Name, {{"", "山本", "8", "", "", "", ""}}, {}},
        {"quoted cells with tabs, breaks and quotes",
         "\"鳶\t\"\"A\"\"\"\t\"山\r\n本\"\r\n",
         Type,
         {{"鳶\t\"A\"", "山\r\n本", "", "", "", "", ""}},
         {}},
        {"full-width digits and colons",
         "鳶\t山本\t８．５\t０\t０\t８：００\t１７：００\r\n",
         Type,
         {{"鳶", "山本", "8.5", "0", "0", "08:00", "17:00"}},
         {}},
        {"leading number kept", "鳶\t山本\t7.5h\r\n", Type, {{"鳶", "山本", "7.5h", "", "", "", ""}}, {}},
        {"negative hours", "鳶\t山本\t8\r\n土工\t中村\t-8\r\n", Type, {}, "自社労務の 2 行目の就業時間「-8」"},
        {"huge hours", "鳶\t山本\t1e308\r\n", Type, {}, "就業時間「1e308」"},
        {"NaN", "鳶\t山本\t8\tNaN\r\n", Type, {}, "残業時間「NaN」"},
        {"inf", "鳶\t山本\t8\t0\tinf\r\n", Type, {}, "深夜時間「inf」"},
        {"over a day together", "鳶\t山本\t10\t10\t10\r\n", Type, {}, "合計（30 時間）が 24 時間を超えています"},
        {"no time", "鳶\t山本\t8\t0\t0\t8時\r\n", Type, {}, "始業時間「8時」は時刻ではありません"},
        {"too many columns", "鳶\t山本\t8\t0\t0\t8:00\t17:00\t余り\r\n", Type, {}, "貼り付ける列が多すぎます"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        open(id);
        const QVector<QStringList> before = cells(mrk());
        prompter.clear();
        pasteText(c.text, c.col, 1);
        if (!c.refusal.isEmpty()) {
            ASSERT_EQ(prompter.messages().size(), 1);
            EXPECT_TRUE(prompter.messages().first().contains(c.refusal))
                << prompter.messages().first().toStdString();
            EXPECT_EQ(cells(mrk()), before);
            continue;
        }
        EXPECT_TRUE(prompter.entries.isEmpty()) << prompter.last().toStdString();
        for (int i = 0; i < c.rows.size(); ++i)
            EXPECT_EQ(shownRow(1 + i), c.rows.at(i)) << i;
        // Rows were added as needed: an empty one follows; hidden columns are left to the save.
        EXPECT_EQ(mrk()->cell(Name, int(c.rows.size()) + 1), QString());
        EXPECT_EQ(mrk()->cell(0, 1), QString());
        for (int hidden : {0, 1, 2, 5})
            EXPECT_EQ(mrk()->colWidth(hidden), 0) << hidden;
        // Pasted rows look like the rest: hours right-aligned, times blue.
        EXPECT_EQ(mrk()->GetCellAlignments(Normal, 1), taRightJustify);
        EXPECT_EQ(mrk()->GetCellFontColors(Start, 1), QColor(Qt::blue));
    }
    // The first case saved: the report's id, date and row numbers come from the save.
    open(id);
    pasteText(cases[0].text, Type, 1);
    prompter.clear();
    click("bt_Registration");
    EXPECT_EQ(prompter.messages(), QStringList{"正常に登録されました"});
    EXPECT_EQ(stored(QStringLiteral("T_MrkLaborer"), id,
                     QStringLiteral(
                         "RomuId, WorkingDate, LaborType, Laborer, NormalTime, OverTime, StartTime, EndTime")),
              (QStringList{"1|2024-05-01|鳶|山本|8|1|08:00|17:00", "2|2024-05-01|土工|中村|7.5|0||"}));
}

TEST_F(DailyEntry, CopyGivesShownColumnsAsTextAndOwnRowsWhole)
{
    open(id);
    mrkEntry("世話役", "佐藤\t一郎", 4, 2);
    mrk()->setFocus();
    mrk()->setCurrentCell(Type, 1);
    QTest::keyClick(mrk(), Qt::Key_C, Qt::ControlModifier);
    // A spreadsheet gets the columns the user sees, quoted where a cell holds a tab.
    EXPECT_EQ(QGuiApplication::clipboard()->text(),
              QStringLiteral("世話役\t\"佐藤\t一郎\"\t4.00\t2.00\t0.00\t08:00\t17:00\r\n"));
    EXPECT_TRUE(QGuiApplication::clipboard()->mimeData()->hasFormat(detailRowsMimeType()));

    // A paste into the list takes the row whole (hidden columns too), whichever cell is current.
    mrk()->setCurrentCell(Normal, 2);
    QTest::keyClick(mrk(), Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(mrk()->rowTexts(2).mid(0, 11), mrk()->rowTexts(1).mid(0, 11));

    // Into the other labour list the same clipboard is spreadsheet text: its shown columns.
    auto *out = child<TStrColGrid>("scg_Outsourcing");
    out->setFocus();
    out->setCurrentCell(4, 1);  // 業者名
    editor->PopupMenuPopup();
    editor->Paste1Click();
    EXPECT_EQ(out->cell(4, 1), QStringLiteral("世話役"));
    EXPECT_EQ(out->cell(5, 1), QStringLiteral("佐藤\t一郎"));
    EXPECT_EQ(out->cell(6, 1), QStringLiteral("4.00"));

    click("bt_Registration");
    EXPECT_EQ(prompter.messages(), QStringList{"正常に登録されました"});
    EXPECT_EQ(stored(QStringLiteral("T_MrkLaborer"), id, QStringLiteral("RomuId, Laborer, OverTime")),
              (QStringList{"1|佐藤\t一郎|2", "2|佐藤\t一郎|2"}));
}

TEST_F(DailyEntry, ALargePasteCanBeCancelledAndLeavesTheGridAsItWas)
{
    open(id);
    mrkEntry("世話役", "佐藤", 8);
    QString text;
    for (int i = 0; i < 5000; ++i)
        text += QStringLiteral("鳶\t作業員%1\t8\t0\t0\t8:00\t17:00\r\n").arg(i);
    QGuiApplication::clipboard()->setText(text);
    const QVector<QStringList> before = cells(mrk());
    mrk()->setCurrentCell(Type, 2);
    int calls = 0;
    EXPECT_FALSE(pasteIntoDetailGrid(mrk(), prompter, [&](int done, int total) {
        ++calls;
        EXPECT_LE(done, total);
        return false;
    }));
    EXPECT_GE(calls, 1);
    EXPECT_EQ(cells(mrk()), before);
    // Not cancelled, it lands whole.
    EXPECT_TRUE(pasteIntoDetailGrid(mrk(), prompter, [](int, int) { return true; }));
    EXPECT_EQ(mrk()->cell(Name, 5001), QStringLiteral("作業員4999"));
    EXPECT_EQ(mrk()->cell(Name, 1), QStringLiteral("佐藤"));
}

TEST_F(DailyEntry, HoursOutOfBoundsAreRefusedAtThePanelAndTheSave)
{
    struct Case {
        const char *name;
        double normal, over, night;
        QString message;
    };
    const Case panel[] = {
        {"negative", -8, 0, 0, "自社労務の 1 行目の就業時間「-8.00」は 0 から 24 までの数ではありません。"},
        {"over a day", 25, 0, 0, "自社労務の 1 行目の就業時間「25.00」は 0 から 24 までの数ではありません。"},
        {"negative overtime", 8, -5, 0,
         "自社労務の 1 行目の残業時間「-5.00」は 0 から 24 までの数ではありません。"},
        {"together", 10, 10, 5,
         "自社労務の 1 行目の就業・残業・深夜時間の合計（25 時間）が 24 時間を超えています。"},
    };
    for (const Case &c : panel) {
        SCOPED_TRACE(c.name);
        open(id);
        prompter.clear();
        mrkEntry("世話役", "佐藤", c.normal, c.over, c.night);
        EXPECT_EQ(prompter.messages(), QStringList{c.message});
        EXPECT_EQ(mrk()->cell(Name, 1), QString());
    }
    // 24 hours together is a day and passes.
    open(id);
    prompter.clear();
    mrkEntry("世話役", "佐藤", 8, 8, 8);
    EXPECT_TRUE(prompter.entries.isEmpty());

    // At the save, cells that reached the list some other way: nothing is written.
    struct SaveCase {
        const char *name;
        QString normal, over, night;
        QString part;
    };
    const SaveCase saves[] = {
        {"negative", "-8", "0", "0", "自社労務の 1 行目の就業時間「-8」"},
        {"huge", "1e308", "0", "0", "就業時間「1e308」"},
        {"NaN", "NaN", "0", "0", "就業時間「NaN」"},
        {"inf", "8", "inf", "0", "残業時間「inf」"},
        {"together", "12", "12", "0.5", "24 時間を超えています"},
    };
    for (const SaveCase &c : saves) {
        SCOPED_TRACE(c.name);
        open(id);
        const QString before = dump();
        mrk()->setCell(Name, 1, QStringLiteral("佐藤"));
        mrk()->setCell(Normal, 1, c.normal);
        mrk()->setCell(Over, 1, c.over);
        mrk()->setCell(Night, 1, c.night);
        prompter.clear();
        click("bt_Registration");
        ASSERT_EQ(prompter.messages().size(), 1);
        EXPECT_TRUE(prompter.messages().first().startsWith("日報を登録できませんでした。"));
        EXPECT_TRUE(prompter.messages().first().contains(c.part)) << prompter.messages().first().toStdString();
        EXPECT_EQ(dump(), before);
    }
}

TEST_F(DailyEntry, TheStoreRefusesHoursAndQuantitiesThatCannotBe)
{
    const QString before = dump();
    Report r = *readReport(db(), id);
    auto row = [](const QString &normal, const QString &over = QStringLiteral("0")) {
        return QStringList{"", "", "", "鳶", "山本", "", normal, over, "0", "08:00", "17:00"};
    };
    struct Case {
        const char *name;
        double quantity;
        QVector<QStringList> rows;
    };
    const double inf = std::numeric_limits<double>::infinity();
    const Case cases[] = {
        {"quantity inf", inf, {row("8")}},
        {"quantity NaN", std::nan(""), {row("8")}},
        {"hours", 1, {row("8"), row("-1")}},
        {"together", 1, {row("20", "5")}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        r.Suryou = c.quantity;
        const ReportSaveResult result = saveReport(db(), r, {{DetailFamily::Mrk, c.rows}});
        EXPECT_EQ(result.outcome, SaveOutcome::Refused);
        EXPECT_FALSE(result.refusal.isEmpty());
        EXPECT_EQ(dump(), before);
    }
    // A long save cancelled from its progress stores nothing either.
    r.Suryou = 1;
    const QVector<QStringList> many(2500, row("8"));
    int told = 0;
    EXPECT_EQ(
        saveReport(db(), r, {{DetailFamily::Mrk, many}}, QByteArray(), [&](int) { return ++told < 2; }).outcome,
        SaveOutcome::Cancelled);
    EXPECT_EQ(told, 2);
    EXPECT_EQ(dump(), before);
    EXPECT_EQ(checkReportHeader([&] {
                  Report q = r;
                  q.Kousyu = QStringLiteral("土工");
                  q.Suryou = inf;
                  return q;
              }()),
              HeaderFault::Suryou);
    // Values inside the bounds are read as before, leading number included.
    EXPECT_EQ(hourValue(QStringLiteral("7.5h")), 7.5);
    EXPECT_EQ(hourValue(QStringLiteral("")), 0.0);
    EXPECT_EQ(hourValue(QStringLiteral("24")), 24.0);
    EXPECT_FALSE(hourValue(QStringLiteral("24.01")));
}

TEST_F(DailyEntry, ATypedDateIsTakenHoweverTheBoxIsLeft)
{
    struct Way {
        const char *name;
        std::function<void(DailyEntry &)> leave;
    };
    const Way ways[] = {
        {"Tab", [](DailyEntry &t) { QTest::keyClick(t.child<QDateEdit>("Dtp_WorkingDate"), Qt::Key_Tab); }},
        {"Shift+Tab",
         [](DailyEntry &t) {
             QTest::keyClick(t.child<QDateEdit>("Dtp_WorkingDate"), Qt::Key_Backtab, Qt::ShiftModifier);
         }},
        {"a click elsewhere",
         [](DailyEntry &t) { QTest::mouseClick(t.child<QComboBox>("C_InputMan")->lineEdit(), Qt::LeftButton); }},
        {"Ctrl+S",
         [](DailyEntry &t) {
             QTest::keyClick(t.child<QDateEdit>("Dtp_WorkingDate"), Qt::Key_S, Qt::ControlModifier);
         }},
        {"登　録", [](DailyEntry &t) { t.click("bt_Registration"); }},
    };
    for (const Way &w : ways) {
        SCOPED_TRACE(w.name);
        open(id);
        QApplication::setActiveWindow(editor.get());
        ASSERT_TRUE(QTest::qWaitForWindowActive(editor.get()));
        auto *date = child<QDateEdit>("Dtp_WorkingDate");
        date->setFocus();
        date->setSelectedSection(QDateTimeEdit::DaySection);
        QTest::keyClicks(date, QStringLiteral("2024/11/30"));
        w.leave(*this);
        EXPECT_EQ(date->date(), QDate(2024, 11, 30));
        EXPECT_EQ(child<QDateEdit>("dtp_WorkingPlanDate")->date(), QDate(2024, 12, 1));
        // An impossible date is refused visibly and keeps the box's date.
        date->setFocus();
        date->selectAll();
        QTest::keyClicks(date, QStringLiteral("2024/02/30"));
        w.leave(*this);
        EXPECT_EQ(date->date(), QDate(2024, 11, 30));
        EXPECT_TRUE(static_cast<DateEdit *>(date)->isRefused());
    }
    // The save took the typed date.
    EXPECT_EQ(readReport(db(), id)->WorkingDate, QDate(2024, 11, 30));
}

TEST_F(DailyEntry, ATimeBoxTakesAWholeTypedTimeWhereverTheCursorIs)
{
    EXPECT_EQ(parseTypedTime(QStringLiteral("1700"), QTime(16, 0)).time, QTime(17, 0));
    EXPECT_EQ(parseTypedTime(QStringLiteral("１７：００"), QTime(16, 0), true).time, QTime(17, 0));
    EXPECT_EQ(parseTypedTime(QStringLiteral("900"), QTime(16, 0)).time, QTime(9, 0));
    EXPECT_EQ(parseTypedTime(QStringLiteral("30"), QTime(16, 0), true).time, QTime(16, 30));
    EXPECT_EQ(parseTypedTime(QStringLiteral("2500"), QTime(16, 0)).state, TypedTime::Impossible);

    struct Way {
        const char *name;
        std::function<void(DailyEntry &, QWidget *)> leave;
    };
    const Way ways[] = {
        {"Enter", [](DailyEntry &, QWidget *box) { QTest::keyClick(box, Qt::Key_Return); }},
        {"Tab", [](DailyEntry &, QWidget *box) { QTest::keyClick(box, Qt::Key_Tab); }},
        {"Shift+Tab",
         [](DailyEntry &, QWidget *box) { QTest::keyClick(box, Qt::Key_Backtab, Qt::ShiftModifier); }},
        {"a click elsewhere",
         [](DailyEntry &t, QWidget *) {
             QTest::mouseClick(t.child<QComboBox>("C_InputMan")->lineEdit(), Qt::LeftButton);
         }},
        {"Ctrl+S", [](DailyEntry &, QWidget *box) { QTest::keyClick(box, Qt::Key_S, Qt::ControlModifier); }},
        {"登　録", [](DailyEntry &t, QWidget *) { t.click("bt_Registration"); }},
    };
    for (const Way &w : ways) {
        SCOPED_TRACE(w.name);
        open(id);
        QApplication::setActiveWindow(editor.get());
        ASSERT_TRUE(QTest::qWaitForWindowActive(editor.get()));
        // Working until 18:00 makes overtime from 17:00 wrong: after the message the focus is on the
        // minutes of the overtime start, where 1700 (even after Ctrl+A) is the whole time.
        child<QCheckBox>("chk_OverWorking")->setChecked(true);
        child<QTimeEdit>("tp_WorkingEnd")->setTime(QTime(18, 0));
        child<QTimeEdit>("tp_OverWorkingStart")->setTime(QTime(17, 0));
        prompter.clear();
        click("bt_Registration");
        ASSERT_EQ(prompter.messages(), QStringList{"時間外作業時間が不正です。"});
        auto *box = child<QTimeEdit>("tp_OverWorkingStart");
        ASSERT_EQ(editor->focusWidget(), box);
        box->setSelectedSection(QDateTimeEdit::MinuteSection);
        QTest::keyClick(box, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(box, QStringLiteral("1830"));
        prompter.clear();
        w.leave(*this, box);
        EXPECT_EQ(box->time(), QTime(18, 30));
    }
    EXPECT_EQ(readReport(db(), id)->OverWorkingStart, QTime(18, 30));
}

TEST_F(DailyEntry, ASecondReportForADayIsAskedAboutFirst)
{
    const int other = addFullReport(QDate(2024, 5, 3));
    tdb.exec(QStringLiteral("UPDATE T_ConstructionSitelog SET InputMan = '鈴木' WHERE NikkeiID = ?"), {other});
    auto count = [this] {
        QSqlQuery q = runQuery(db(), QStringLiteral("SELECT count(*) FROM T_ConstructionSitelog"));
        q.next();
        return q.value(0).toInt();
    };
    for (bool yes : {false, true}) {
        SCOPED_TRACE(yes ? "はい" : "いいえ");
        // The date changed to a day that has a report.
        open(id);
        const QString before = dump();
        child<QDateEdit>("Dtp_WorkingDate")->setDate(QDate(2024, 5, 3));
        setText("C_InputMan", QStringLiteral("佐藤"));
        prompter.clear();
        prompter.answers.enqueue(yes);
        click("bt_Registration");
        ASSERT_EQ(prompter.entries.size(), yes ? 2 : 1);
        EXPECT_EQ(prompter.entries.first().text, QStringLiteral("この日付の日報は既にあります。"));
        EXPECT_EQ(prompter.entries.first().detail, QStringLiteral("記入者：鈴木\n\n登録しますか？"));
        EXPECT_TRUE(prompter.entries.first().defaultNo);
        if (yes) {
            EXPECT_EQ(prompter.last(), QStringLiteral("正常に登録されました"));
            EXPECT_EQ(readReport(db(), id)->WorkingDate, QDate(2024, 5, 3));
            // Saved again on the same day: no further question.
            prompter.clear();
            click("bt_Registration");
            EXPECT_EQ(prompter.texts(), QStringList{"正常に登録されました"});
        } else {
            EXPECT_EQ(dump(), before);
            EXPECT_EQ(text("C_InputMan"), QStringLiteral("佐藤"));
            EXPECT_EQ(child<QDateEdit>("Dtp_WorkingDate")->date(), QDate(2024, 5, 3));
        }
    }
    // 日報の追加 onto the planned day, which has a report already.
    tdb.exec(QStringLiteral("UPDATE T_ConstructionSitelog SET WorkingDate = '2024-05-01', "
                            "WorkingPlanDate = '2024-05-03' WHERE NikkeiID = ?"),
             {id});
    for (bool yes : {false, true}) {
        SCOPED_TRACE(yes ? "追加 はい" : "追加 いいえ");
        open(id);
        ASSERT_EQ(child<QDateEdit>("dtp_WorkingPlanDate")->date(), QDate(2024, 5, 3));
        const int reports = count();
        const QString before = dump();
        prompter.clear();
        prompter.answers.enqueue(yes);
        click("bt_Add");
        ASSERT_FALSE(prompter.entries.isEmpty());
        EXPECT_EQ(prompter.entries.first().text, QStringLiteral("この日付の日報は既にあります。"));
        if (yes) {
            // The added report is stored by its save, without being asked again.
            EXPECT_EQ(count(), reports);
            setText("C_InputMan", QStringLiteral("田中"));
            setText("C_Weather", QStringLiteral("晴"));
            setText("C_Kosyu", QStringLiteral("土工"));
            prompter.clear();
            click("bt_Registration");
            EXPECT_EQ(prompter.texts(), QStringList{"正常に登録されました"});
            EXPECT_EQ(count(), reports + 1);
        } else {
            EXPECT_EQ(count(), reports);
            EXPECT_EQ(dump(), before);
        }
    }
}

TEST_F(DailyEntry, RowsPushedDownKeepTheirLook)
{
    open(id);
    mrkEntry("世話役", "佐藤", 8);
    mrkEntry("普通作業員", "鈴木", 8);
    // 挿入 above the first row, then an add above the (now second) first entry.
    mrk()->setFocus();
    mrk()->setCurrentCell(0, 1);
    editor->PopupMenuPopup();
    editor->N2Click();
    mrk()->setCurrentCell(0, 2);
    mrkEntry("土工", "高橋", 8);
    ASSERT_EQ(
        QStringList({mrk()->cell(Name, 1), mrk()->cell(Name, 2), mrk()->cell(Name, 3), mrk()->cell(Name, 4)}),
        (QStringList{"", "高橋", "佐藤", "鈴木"}));
    for (int r = 2; r <= 4; ++r) {
        SCOPED_TRACE(r);
        EXPECT_EQ(mrk()->GetCellAlignments(Normal, r), taRightJustify);
        EXPECT_EQ(mrk()->GetCellAlignments(End, r), taRightJustify);
        EXPECT_EQ(mrk()->GetCellFontColors(Start, r), QColor(Qt::blue));
        EXPECT_EQ(mrk()->GetCellAlignments(Name, r), taLeftJustify);
    }
    // A row copied from another day keeps the window text colour for its times, moved or not.
    const QColor plain = mrk()->palette().color(QPalette::Text);
    showDetailRowsInGrid(mrk(), DetailFamily::Mrk, {mrk()->rowTexts(3)}, 3, DetailRowLook::Copied);
    mrk()->setCurrentCell(0, 3);
    editor->N2Click();
    EXPECT_EQ(mrk()->GetCellFontColors(Start, 4), plain);
    EXPECT_EQ(mrk()->GetCellAlignments(Start, 4), taRightJustify);
    EXPECT_EQ(mrk()->GetCellFontColors(Start, 5), QColor(Qt::blue));
}
