// The attendance sheet window driven like a user: the tree of people for a month, the ticks, the
// output into a template, and its opening from the report list.
#include "attendance_fixture.h"

#include "common/clock.h"
#include "common/date_edit.h"
#include "reports/report_list_window.h"
#include "spreadsheet/attendance_window.h"
#include "support/polling.h"

#include <QApplication>
#include <QCalendarWidget>
#include <QDir>
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>

namespace {

class AttendanceWindow : public ::testing::Test {
protected:
    TempDatabase tdb;
    ScriptedPrompter prompter;
    LabourRows labour{tdb};
    std::unique_ptr<TF_DeduraSettei> w;
    QTreeWidget *tree = nullptr;
    QStringList opened;
    bool openSucceeds = true;

    void SetUp() override { Clock::setFixed(QDateTime(QDate(2024, 6, 10), QTime(9, 0))); }
    void TearDown() override { Clock::setFixed(QDateTime()); }

    void open()
    {
        w = std::make_unique<TF_DeduraSettei>(
            tdb.db(), prompter, AttendanceProject{QStringLiteral("P1"), QStringLiteral("P1"), QStringLiteral("市道改良工事")});
        w->setOpenDocument([this](const QString &path) {
            opened << path;
            return openSucceeds;
        });
        w->show();
        tree = w->findChild<QTreeWidget *>(QStringLiteral("tv_Dedura"));
        ASSERT_NE(tree, nullptr);
    }

    // The tree as indented texts with their ticks: "外注労務", "  鈴木工業 ✓".
    QStringList shown() const
    {
        QStringList out;
        for (QTreeWidgetItemIterator it(tree); *it; ++it) {
            int depth = 0;
            for (QTreeWidgetItem *p = (*it)->parent(); p; p = p->parent())
                ++depth;
            out << QString(2 * depth, QLatin1Char(' ')) + (*it)->text(0) +
                       ((*it)->checkState(0) == Qt::Checked ? QStringLiteral(" ✓") : QString());
        }
        return out;
    }

    QTreeWidgetItem *item(const QString &path)
    {
        QTreeWidgetItem *found = nullptr;
        for (QTreeWidgetItemIterator it(tree); *it; ++it) {
            QString full = (*it)->text(0);
            for (QTreeWidgetItem *p = (*it)->parent(); p; p = p->parent())
                full = p->text(0) + QLatin1Char('/') + full;
            if (full == path)
                found = *it;
        }
        EXPECT_NE(found, nullptr) << path.toStdString();
        return found;
    }

    // Space on a node: the check box changes as by the user.
    void toggle(const QString &path)
    {
        tree->setCurrentItem(item(path));
        QTest::keyClick(tree, Qt::Key_Space);
    }

    void clickText(const QString &path, Qt::MouseButton button = Qt::LeftButton)
    {
        const QRect r = tree->visualItemRect(item(path));
        QTest::mouseClick(tree->viewport(), button, {}, QPoint(r.right() - 4, r.center().y()));
    }

    void press(const char *button) { QTest::mouseClick(w->findChild<QPushButton *>(QString::fromLatin1(button)), Qt::LeftButton); }

    // Clicks a day of the calendar's current page.
    void clickDay(int day)
    {
        auto *view = w->findChild<QCalendarWidget *>(QStringLiteral("MonthCalendar1"))->findChild<QTableView *>();
        ASSERT_NE(view, nullptr);
        QAbstractItemModel *m = view->model();
        bool inMonth = false;
        for (int r = 0; r < m->rowCount(); ++r)
            for (int c = 0; c < m->columnCount(); ++c) {
                const int value = m->index(r, c).data().toInt();
                if (value == 1)
                    inMonth = true;
                if (inMonth && value == day) {
                    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(m->index(r, c)).center());
                    return;
                }
            }
        ADD_FAILURE() << "day not found";
    }
};

TEST_F(AttendanceWindow, OnlySubcontractedLabourWithAWorkerUnderTwoVendors)
{
    const QDate june(2024, 6, 3);
    labour.sub(QStringLiteral("P1"), june, QStringLiteral("鈴木工業"), QStringLiteral("高橋"), 8);
    labour.sub(QStringLiteral("P1"), june.addDays(1), QStringLiteral("鈴木工業"), QStringLiteral("高橋"), 8);
    labour.sub(QStringLiteral("P1"), june, QStringLiteral("山本組"), QStringLiteral("高橋"), 8);
    labour.sub(QStringLiteral("P1"), june, QStringLiteral("山本組"), QStringLiteral("伊藤"), 8);
    labour.own(QStringLiteral("P1"), QDate(2024, 5, 31), QStringLiteral("山田"), 8);  // another month
    labour.own(QStringLiteral("P2"), june, QStringLiteral("佐藤"), 8);                 // another project
    open();
    EXPECT_EQ(w->windowTitle(), QStringLiteral("出面表設定"));
    EXPECT_EQ(w->DispDate, QDate(2024, 6, 1));
    EXPECT_EQ(w->EndOfMonth, QDate(2024, 6, 30));
    ASSERT_EQ(tree->topLevelItemCount(), 1);
    EXPECT_EQ(tree->topLevelItem(0)->text(0), QStringLiteral("外注労務"));
    QStringList vendors;
    for (int i = 0; i < tree->topLevelItem(0)->childCount(); ++i) {
        QTreeWidgetItem *v = tree->topLevelItem(0)->child(i);
        vendors << v->text(0);
        QStringList workers;
        for (int j = 0; j < v->childCount(); ++j)
            workers << v->child(j)->text(0);
        workers.sort();
        EXPECT_EQ(workers, v->text(0) == QStringLiteral("山本組")
                               ? (QStringList{QStringLiteral("伊藤"), QStringLiteral("高橋")})
                               : QStringList{QStringLiteral("高橋")});
    }
    vendors.sort();
    EXPECT_EQ(vendors, (QStringList{QStringLiteral("山本組"), QStringLiteral("鈴木工業")}));
    // Every branch open, the last node current, nothing ticked.
    QTreeWidgetItem *last = nullptr;
    for (QTreeWidgetItemIterator it(tree); *it; ++it) {
        EXPECT_EQ((*it)->checkState(0), Qt::Unchecked);
        if ((*it)->childCount()) {
            EXPECT_TRUE((*it)->isExpanded());
        }
        last = *it;
    }
    EXPECT_EQ(tree->currentItem(), last);
}

TEST_F(AttendanceWindow, TickingANodeTicksItsParentOnlyAndCalendarClicksClearTheTicks)
{
    const QDate june(2024, 6, 3);
    labour.own(QStringLiteral("P1"), june, QStringLiteral("山田"), 8);
    labour.own(QStringLiteral("P1"), june, QStringLiteral("佐藤"), 8);
    labour.sub(QStringLiteral("P1"), june, QStringLiteral("鈴木工業"), QStringLiteral("高橋"), 8);
    open();
    const QStringList untouched{QStringLiteral("自社労務"), QStringLiteral("  佐藤"), QStringLiteral("  山田"),
                                QStringLiteral("外注労務"), QStringLiteral("  鈴木工業"), QStringLiteral("    高橋")};
    EXPECT_EQ(shown(), untouched);

    toggle(QStringLiteral("自社労務/山田"));
    toggle(QStringLiteral("外注労務/鈴木工業/高橋"));
    EXPECT_EQ(shown(), (QStringList{QStringLiteral("自社労務 ✓"), QStringLiteral("  佐藤"), QStringLiteral("  山田 ✓"),
                                    QStringLiteral("外注労務"), QStringLiteral("  鈴木工業 ✓"),
                                    QStringLiteral("    高橋 ✓")}));
    // Unticking changes no other node; a press on the text of a ticked node ticks its parent.
    toggle(QStringLiteral("自社労務/山田"));
    clickText(QStringLiteral("外注労務/鈴木工業"), Qt::RightButton);
    EXPECT_EQ(shown(), (QStringList{QStringLiteral("自社労務 ✓"), QStringLiteral("  佐藤"), QStringLiteral("  山田"),
                                    QStringLiteral("外注労務 ✓"), QStringLiteral("  鈴木工業 ✓"),
                                    QStringLiteral("    高橋 ✓")}));
    // A click on the text of an unticked node does nothing.
    press("bt_AllCancel");
    clickText(QStringLiteral("自社労務/佐藤"));
    EXPECT_EQ(shown(), untouched);

    // Another day of the month, and the day already chosen: the same tree, no ticks.
    press("bt_AllSelect");
    EXPECT_EQ(shown().filter(QStringLiteral("✓")).size(), 6);
    clickDay(20);
    EXPECT_EQ(w->DD, QDate(2024, 6, 20));
    EXPECT_EQ(shown(), untouched);
    press("bt_AllSelect");
    clickDay(20);
    EXPECT_EQ(shown(), untouched);
    // Another month: its own people.
    w->findChild<QCalendarWidget *>(QStringLiteral("MonthCalendar1"))->setSelectedDate(QDate(2024, 7, 1));
    EXPECT_EQ(tree->topLevelItemCount(), 0);
}

TEST_F(AttendanceWindow, TheMonthArrowsChooseTheMonthShown)
{
    labour.own(QStringLiteral("P1"), QDate(2024, 5, 20), QStringLiteral("山田"), 8);
    labour.own(QStringLiteral("P1"), QDate(2024, 6, 3), QStringLiteral("佐藤"), 8);
    Clock::setFixed(QDateTime(QDate(2024, 3, 31), QTime(9, 0)));
    open();
    auto *calendar = w->findChild<QCalendarWidget *>(QStringLiteral("MonthCalendar1"));
    auto *next = calendar->findChild<QToolButton *>(QStringLiteral("qt_calendar_nextmonth"));
    auto *previous = calendar->findChild<QToolButton *>(QStringLiteral("qt_calendar_prevmonth"));
    ASSERT_NE(next, nullptr);
    ASSERT_NE(previous, nullptr);
    // The day stays where the month has it, else the month's last day.
    QTest::mouseClick(next, Qt::LeftButton);
    EXPECT_EQ(w->DD, QDate(2024, 4, 30));
    QTest::mouseClick(next, Qt::LeftButton);
    EXPECT_EQ(w->DD, QDate(2024, 5, 30));
    EXPECT_EQ(w->DispDate, QDate(2024, 5, 1));
    EXPECT_EQ(w->EndOfMonth, QDate(2024, 5, 31));
    EXPECT_EQ(shown(), (QStringList{QStringLiteral("自社労務"), QStringLiteral("  山田")}));
    QTest::mouseClick(next, Qt::LeftButton);
    EXPECT_EQ(shown(), (QStringList{QStringLiteral("自社労務"), QStringLiteral("  佐藤")}));
    QTest::mouseClick(previous, Qt::LeftButton);
    EXPECT_EQ(w->DD, QDate(2024, 5, 30));
    EXPECT_EQ(calendar->monthShown(), 5);
}

// A date typed on the calendar, with slashes or as digits only, is taken as every date box takes
// it: the calendar moves to it and the tree shows that month's people; an impossible date is
// refused and changes nothing.
TEST_F(AttendanceWindow, ADateTypedOnTheCalendarIsTakenAsInEveryDateBox)
{
    labour.own(QStringLiteral("P1"), QDate(2019, 5, 20), QStringLiteral("山田"), 8);
    labour.own(QStringLiteral("P1"), QDate(2024, 6, 3), QStringLiteral("佐藤"), 8);
    open();
    auto *calendar = w->findChild<QCalendarWidget *>(QStringLiteral("MonthCalendar1"));
    auto *days = calendar->findChild<QTableView *>();
    ASSERT_NE(days, nullptr);
    auto *box = w->findChild<DateEdit *>(QStringLiteral("dtp_Month"));
    ASSERT_NE(box, nullptr);
    QApplication::setActiveWindow(w.get());
    // The first digit on the calendar starts the typing in the date box; the rest goes there.
    const auto type = [&](const QString &text) {
        days->setFocus();
        QTest::keyClicks(days, text.left(1));
        EXPECT_TRUE(box->hasFocus());
        QTest::keyClicks(box, text.mid(1));
        QTest::keyClick(box, Qt::Key_Return);
    };
    for (const QString &typed : {QStringLiteral("2019/05/10"), QStringLiteral("20190510")}) {
        calendar->setSelectedDate(QDate(2024, 6, 10));
        EXPECT_EQ(shown(), (QStringList{QStringLiteral("自社労務"), QStringLiteral("  佐藤")}));
        type(typed);
        EXPECT_EQ(calendar->selectedDate(), QDate(2019, 5, 10)) << typed.toStdString();
        EXPECT_EQ(calendar->monthShown(), 5);
        EXPECT_EQ(calendar->yearShown(), 2019);
        EXPECT_EQ(w->DispDate, QDate(2019, 5, 1));
        EXPECT_EQ(w->EndOfMonth, QDate(2019, 5, 31));
        EXPECT_EQ(shown(), (QStringList{QStringLiteral("自社労務"), QStringLiteral("  山田")}));
    }
    // No such day: refused in the box, the calendar and the tree stay.
    type(QStringLiteral("2019/02/30"));
    EXPECT_EQ(calendar->selectedDate(), QDate(2019, 5, 10));
    EXPECT_EQ(shown(), (QStringList{QStringLiteral("自社労務"), QStringLiteral("  山田")}));
    EXPECT_TRUE(box->isRefused());
}

TEST_F(AttendanceWindow, OutputAsksForATemplateWritesBesideItAndOpensTheFile)
{
    labour.own(QStringLiteral("P1"), QDate(2024, 6, 3), QStringLiteral("山田"), 8, 2);
    QTemporaryDir dir;
    const QString templatePath = dir.filePath(QStringLiteral("template.xlsx"));
    writeAttendanceTemplate(templatePath);
    open();

    // Nothing ticked.
    press("B_DeduraSQL");
    EXPECT_EQ(prompter.texts(), QStringList{QStringLiteral("最低一つ以上の項目を選択して下さい。")});

    // The file dialog cancelled: the warning only, nothing written or opened.
    prompter.clear();
    toggle(QStringLiteral("自社労務/山田"));
    press("B_DeduraSQL");
    ASSERT_EQ(prompter.entries.size(), 2);
    EXPECT_EQ(prompter.entries[0].text, QStringLiteral("すべての描画が終わるまで、プログラム操作は行わないで下さい。"));
    EXPECT_EQ(prompter.entries[1].kind, ScriptedPrompter::Entry::OpenFile);
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files).size(), 1);
    EXPECT_TRUE(opened.isEmpty());

    prompter.clear();
    prompter.files.enqueue(templatePath);
    press("B_DeduraSQL");
    const QString written = dir.filePath(QStringLiteral("template_出面表_2024年06月.xlsx"));
    EXPECT_EQ(w->lastOutput(), written);
    EXPECT_EQ(opened, QStringList{written});
    EXPECT_EQ(prompter.last(), QStringLiteral("終了しました。\r\n出面表を次のファイルに保存しました。\r\n") + written);
    auto book = Workbook::open(written);
    Worksheet s = book->sheet(2);
    EXPECT_EQ(s.value(4, 1).text, QStringLiteral("自社労務"));
    EXPECT_EQ(s.value(9, 1).text, QStringLiteral("山田"));
    EXPECT_EQ(s.value(12, 5).number, 10);

    // No application to open it with: the message says so.
    prompter.clear();
    openSucceeds = false;
    prompter.files.enqueue(templatePath);
    press("B_DeduraSQL");
    EXPECT_EQ(w->lastOutput(), dir.filePath(QStringLiteral("template_出面表_2024年06月 (2).xlsx")));
    EXPECT_TRUE(prompter.last().endsWith(QStringLiteral("（表計算ソフトで自動的に開けませんでした。このファイルを開いて下さい。）")));

    // A template that cannot be read: an error box, nothing opened.
    prompter.clear();
    const QString broken = dir.filePath(QStringLiteral("broken.xlsx"));
    QFile f(broken);
    f.open(QIODevice::WriteOnly);
    f.write("xx");
    f.close();
    prompter.files.enqueue(broken);
    press("B_DeduraSQL");
    EXPECT_EQ(prompter.errors().size(), 1);
    EXPECT_EQ(opened.size(), 2);
    EXPECT_TRUE(w->lastOutput().isEmpty());
}

// A name holding a control character (from a paste) is written without it: the workbook opens,
// the hours are there, and the message names the cell.
TEST_F(AttendanceWindow, ANameWithAControlCharacterIsWrittenWithoutItAndSaidSo)
{
    labour.own(QStringLiteral("P1"), QDate(2024, 6, 3), QStringLiteral("山田") + QChar(1), 8);
    QTemporaryDir dir;
    const QString templatePath = dir.filePath(QStringLiteral("template.xlsx"));
    writeAttendanceTemplate(templatePath);
    open();
    press("bt_AllSelect");
    prompter.files.enqueue(templatePath);
    press("B_DeduraSQL");
    ASSERT_FALSE(w->lastOutput().isEmpty()) << prompter.texts().join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(prompter.last().startsWith(QStringLiteral("終了しました。")));
    EXPECT_TRUE(prompter.last().contains(QStringLiteral("制御文字")));
    EXPECT_TRUE(prompter.last().contains(QStringLiteral("Sheet1 (2)!A9"))) << prompter.last().toStdString();
    auto book = Workbook::open(w->lastOutput());
    const Worksheet s = book->sheet(2);
    EXPECT_EQ(s.value(9, 1).text, QStringLiteral("山田"));
    EXPECT_EQ(s.value(9, 5).number, 8);
}

TEST_F(AttendanceWindow, ReportListHidesWhileTheWindowIsOpenAndComesBack)
{
    labour.own(QStringLiteral("P1"), QDate(2024, 6, 3), QStringLiteral("山田"), 8);
    TF_NikkeiItiran list(tdb.db(), prompter, QStringLiteral("P1"), QStringLiteral("市道改良工事"), QString());
    list.show();
    bool listHidden = false;
    QStringList tree;
    auto *timer = new QTimer(&list);
    QObject::connect(timer, &QTimer::timeout, [&] {
        auto *settei = qobject_cast<TF_DeduraSettei *>(QApplication::activeModalWidget());
        if (!settei || !settei->isVisible())
            return;
        timer->stop();
        listHidden = !list.isVisible();
        auto *t = settei->findChild<QTreeWidget *>(QStringLiteral("tv_Dedura"));
        for (QTreeWidgetItemIterator it(t); *it; ++it)
            tree << (*it)->text(0);
        QTest::mouseClick(settei->findChild<QPushButton *>(QStringLiteral("bt_Close")), Qt::LeftButton);
    });
    timer->start(10);
    QTimer::singleShot(NeverHangMs, &list, [] {
        if (auto *m = qobject_cast<QDialog *>(QApplication::activeModalWidget()))
            m->done(-1);  // never hang the test run
    });
    QTest::mouseClick(list.findChild<QPushButton *>(QStringLiteral("bt_Dezura")), Qt::LeftButton);
    EXPECT_TRUE(listHidden);
    EXPECT_EQ(tree, (QStringList{QStringLiteral("自社労務"), QStringLiteral("山田")}));
    EXPECT_TRUE(list.isVisible());
}

}  // namespace
