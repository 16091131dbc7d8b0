// The date editor: whole dates typed with slashes, dashes or digits only, typing in one section,
// pasting, and the visible refusal of dates that do not exist.
#include "common/date_edit.h"

#include <QApplication>
#include <QClipboard>
#include <QDialog>
#include <QLineEdit>
#include <QShortcut>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>
#include <gtest/gtest.h>

#include <functional>

namespace {

const QDate Shown(2025, 12, 17);

// A shown dialog holding one date editor that has the keyboard focus, as after Tab.
struct Fixture {
    QDialog dialog;
    DateEdit *edit;
    QLineEdit *other;
    Fixture()
    {
        auto *layout = new QVBoxLayout(&dialog);
        edit = new DateEdit(&dialog);
        other = new QLineEdit(&dialog);
        layout->addWidget(edit);
        layout->addWidget(other);
        edit->setDate(Shown);
        dialog.show();
        dialog.activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(&dialog));
        edit->setFocus(Qt::TabFocusReason);
    }
    QString text() const { return edit->findChild<QLineEdit *>()->text(); }
};

}  // namespace

TEST(DateEdit, ShowsSlashedDatesWithACalendar)
{
    DateEdit edit;
    edit.setDate(QDate(2024, 5, 7));
    EXPECT_TRUE(edit.calendarPopup());
    EXPECT_EQ(edit.findChild<QLineEdit *>()->text(), QStringLiteral("2024/05/07"));
}

TEST(DateEdit, TypedWholeDates)
{
    const struct {
        const char *typed;
        QDate expected;  // invalid: refused, the date stays as it was
    } cases[] = {
        {"2026/11/30", QDate(2026, 11, 30)},
        {"2027/01/10", QDate(2027, 1, 10)},
        {"2026/1/5", QDate(2026, 1, 5)},
        {"2026-11-30", QDate(2026, 11, 30)},
        {"2026-1-5", QDate(2026, 1, 5)},
        {"20261130", QDate(2026, 11, 30)},
        {"2024/02/29", QDate(2024, 2, 29)},
        {"20240229", QDate(2024, 2, 29)},
        {"2026", QDate(2026, 12, 17)},       // the year alone keeps month and day
        {"2026/3", QDate(2026, 3, 17)},      // year and month keep the day
        {"2023/02/29", QDate()},             // not a leap year
        {"20230229", QDate()},
        {"2024/13/01", QDate()},
        {"2024/04/31", QDate()},
        {"2024/00/10", QDate()},
        {"202", QDate()},                    // not a date at all
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.typed);
        Fixture f;
        QSignalSpy changed(f.edit, &QDateEdit::dateChanged);
        QSignalSpy refused(f.edit, &DateEdit::refused);
        QTest::keyClicks(f.edit, QLatin1String(c.typed));
        EXPECT_EQ(changed.count(), 0) << "no date while still typing";
        QTest::keyClick(f.edit, Qt::Key_Return);
        if (c.expected.isValid()) {
            EXPECT_EQ(f.edit->date(), c.expected);
            EXPECT_EQ(f.text(), c.expected.toString(QStringLiteral("yyyy/MM/dd")));
            EXPECT_FALSE(f.edit->isRefused());
            EXPECT_EQ(changed.count(), c.expected == Shown ? 0 : 1);
        } else {
            EXPECT_EQ(f.edit->date(), Shown);
            EXPECT_TRUE(f.edit->isRefused());
            EXPECT_EQ(refused.count(), 1);
            EXPECT_EQ(changed.count(), 0);
            // The typed text stays in front of the user, and the box says why.
            EXPECT_EQ(f.text().remove(QLatin1Char('/')), QString::fromLatin1(c.typed).remove(QLatin1Char('/')));
            EXPECT_TRUE(f.edit->toolTip().contains(QStringLiteral("日付")));
            EXPECT_TRUE(f.dialog.isVisible());
        }
    }
}

TEST(DateEdit, ParsesTheFormsDatesComeIn)
{
    const struct {
        const char *text;
        TypedDate::State state;
        QDate date;
    } cases[] = {
        {"2024/05/07", TypedDate::Valid, QDate(2024, 5, 7)},
        {"2024-5-7", TypedDate::Valid, QDate(2024, 5, 7)},
        {"20240507", TypedDate::Valid, QDate(2024, 5, 7)},
        {" 2024/05/07 ", TypedDate::Valid, QDate(2024, 5, 7)},
        {"２０２４／０５／０７", TypedDate::Valid, QDate(2024, 5, 7)},  // full-width, as pasted from a document
        {"2024/05/", TypedDate::Valid, QDate(2024, 5, 17)},
        {"2024/02/30", TypedDate::Impossible, QDate()},
        {"2024/05-07", TypedDate::Malformed, QDate()},  // one kind of separator per date
        {"24/05/07", TypedDate::Malformed, QDate()},
        {"2024/5/7/1", TypedDate::Malformed, QDate()},
        {"", TypedDate::Malformed, QDate()},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        const TypedDate t = parseTypedDate(QString::fromUtf8(c.text), Shown);
        EXPECT_EQ(t.state, c.state);
        EXPECT_EQ(t.date, c.date);
    }
}

TEST(DateEdit, TypingInADaySectionReplacesOnlyTheDay)
{
    Fixture f;
    f.edit->setCurrentSectionIndex(2);
    QTest::keyClicks(f.edit, QStringLiteral("5"));
    EXPECT_EQ(f.text(), QStringLiteral("2025/12/5"));
    QTest::keyClick(f.edit, Qt::Key_Return);
    EXPECT_EQ(f.edit->date(), QDate(2025, 12, 5));

    f.edit->setCurrentSectionIndex(1);
    QTest::keyClicks(f.edit, QStringLiteral("3/1"));
    QTest::keyClick(f.edit, Qt::Key_Return);
    EXPECT_EQ(f.edit->date(), QDate(2025, 3, 1));
}

TEST(DateEdit, AWholeDateTypedInTheMonthOrDayStandsForItself)
{
    // A click into the box puts the cursor in the month or the day; the office then types the
    // whole date. Three digits in a row are a year, whatever section typing began in.
    const struct {
        int section;
        const char *typed;
        QDate date;  // invalid: refused, the date stays
    } cases[] = {
        {2, "2026/11/30", QDate(2026, 11, 30)},
        {2, "20261130", QDate(2026, 11, 30)},
        {2, "2026-11-30", QDate(2026, 11, 30)},
        {1, "2027/01/10", QDate(2027, 1, 10)},
        {1, "20270110", QDate(2027, 1, 10)},
        {2, "2026/02/30", QDate()},
        {2, "123", QDate()},
        {2, "9", QDate(2025, 12, 9)},  // a day alone still replaces the day
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.typed);
        Fixture f;
        f.edit->setCurrentSectionIndex(c.section);
        QTest::keyClicks(f.edit, QLatin1String(c.typed));
        QTest::keyClick(f.edit, Qt::Key_Return);
        EXPECT_EQ(f.edit->date(), c.date.isValid() ? c.date : Shown);
        EXPECT_EQ(f.edit->isRefused(), !c.date.isValid());
    }
}

TEST(DateEdit, ASlashMovesToTheNextSection)
{
    Fixture f;
    f.edit->setCurrentSectionIndex(0);
    QTest::keyClick(f.edit, '/');
    EXPECT_EQ(f.edit->currentSectionIndex(), 1);
    QTest::keyClick(f.edit, '/');
    EXPECT_EQ(f.edit->currentSectionIndex(), 2);
    QTest::keyClicks(f.edit, QStringLiteral("24"));
    QTest::keyClick(f.edit, Qt::Key_Return);
    EXPECT_EQ(f.edit->date(), QDate(2025, 12, 24));
}

TEST(DateEdit, PastedDates)
{
    Fixture f;
    QApplication::clipboard()->setText(QStringLiteral("2026-11-30"));
    QTest::keySequence(f.edit, QKeySequence::Paste);
    EXPECT_EQ(f.edit->date(), QDate(2026, 11, 30));
    EXPECT_EQ(f.text(), QStringLiteral("2026/11/30"));

    QApplication::clipboard()->setText(QStringLiteral("20230229"));
    QTest::keySequence(f.edit, QKeySequence::Paste);
    EXPECT_EQ(f.edit->date(), QDate(2026, 11, 30));
    EXPECT_TRUE(f.edit->isRefused());
    EXPECT_EQ(f.text(), QStringLiteral("20230229"));
}

TEST(DateEdit, LeavingARefusedDateShowsTheKeptDateStillMarked)
{
    Fixture f;
    QTest::keyClicks(f.edit, QStringLiteral("2023/02/29"));
    f.other->setFocus(Qt::TabFocusReason);
    EXPECT_EQ(f.edit->date(), Shown);
    EXPECT_EQ(f.text(), QStringLiteral("2025/12/17"));
    EXPECT_TRUE(f.edit->isRefused());
    EXPECT_TRUE(f.edit->toolTip().contains(QStringLiteral("2023/02/29")));

    // A good date afterwards ends the refusal.
    f.edit->setFocus(Qt::TabFocusReason);
    QTest::keyClicks(f.edit, QStringLiteral("2024/02/29"));
    f.other->setFocus(Qt::TabFocusReason);
    EXPECT_EQ(f.edit->date(), QDate(2024, 2, 29));
    EXPECT_FALSE(f.edit->isRefused());
    EXPECT_TRUE(f.edit->toolTip().isEmpty());
}

TEST(DateEdit, EscapeWhileTypingRestoresTheDateAndKeepsTheDialogOpen)
{
    Fixture f;
    QTest::keyClicks(f.edit, QStringLiteral("2026/0"));
    QTest::keyClick(f.edit, Qt::Key_Escape);
    EXPECT_EQ(f.text(), QStringLiteral("2025/12/17"));
    EXPECT_TRUE(f.dialog.isVisible());
    // Not typing any more: Escape is the dialog's again.
    QTest::keyClick(f.edit, Qt::Key_Escape);
    EXPECT_FALSE(f.dialog.isVisible());
    EXPECT_EQ(f.edit->date(), Shown);
}

TEST(DateEdit, BackspaceTakesBackTypedCharactersAlsoOfARefusedDate)
{
    Fixture f;
    QTest::keyClicks(f.edit, QStringLiteral("2026/11/39"));
    QTest::keyClick(f.edit, Qt::Key_Backspace);
    QTest::keyClicks(f.edit, QStringLiteral("0"));
    QTest::keyClick(f.edit, Qt::Key_Return);
    EXPECT_EQ(f.edit->date(), QDate(2026, 11, 30));

    // The refused text stays to be corrected...
    QTest::keyClicks(f.edit, QStringLiteral("2023/02/29"));
    QTest::keyClick(f.edit, Qt::Key_Return);
    ASSERT_TRUE(f.edit->isRefused());
    QTest::keyClick(f.edit, Qt::Key_Backspace);
    QTest::keyClick(f.edit, Qt::Key_Backspace);
    QTest::keyClicks(f.edit, QStringLiteral("28"));
    QTest::keyClick(f.edit, Qt::Key_Return);
    EXPECT_EQ(f.edit->date(), QDate(2023, 2, 28));
    EXPECT_FALSE(f.edit->isRefused());

    // ...or typed over with a new date.
    QTest::keyClicks(f.edit, QStringLiteral("2024/13/01"));
    QTest::keyClick(f.edit, Qt::Key_Return);
    QTest::keyClicks(f.edit, QStringLiteral("2024/12/01"));
    QTest::keyClick(f.edit, Qt::Key_Return);
    EXPECT_EQ(f.edit->date(), QDate(2024, 12, 1));
}

TEST(DateEdit, WhatIsTypedIsTakenHoweverTheBoxIsLeft)
{
    // A shortcut's command, a click elsewhere, Tab and Shift+Tab all see the typed date; Tab leaves
    // the box instead of walking its parts.
    const struct {
        const char *how;
        std::function<void(Fixture &)> leave;
    } ways[] = {
        {"Tab", [](Fixture &f) { QTest::keyClick(f.edit, Qt::Key_Tab); }},
        {"Shift+Tab", [](Fixture &f) { QTest::keyClick(f.edit, Qt::Key_Backtab, Qt::ShiftModifier); }},
        {"click", [](Fixture &f) { QTest::mouseClick(f.other, Qt::LeftButton); }},
        {"shortcut", [](Fixture &f) { QTest::keyClick(f.edit, Qt::Key_S, Qt::ControlModifier); }},
    };
    for (const auto &w : ways) {
        SCOPED_TRACE(w.how);
        Fixture f;
        QDate seen;
        auto *shortcut = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_S), &f.dialog);
        QObject::connect(shortcut, &QShortcut::activated, [&] { seen = f.edit->date(); });
        f.edit->setSelectedSection(QDateTimeEdit::DaySection);
        QTest::keyClicks(f.edit, QStringLiteral("2026/11/30"));
        w.leave(f);
        EXPECT_EQ(f.edit->date(), QDate(2026, 11, 30));
        if (QString::fromLatin1(w.how) == QLatin1String("shortcut"))
            EXPECT_EQ(seen, QDate(2026, 11, 30));
        else
            EXPECT_NE(QApplication::focusWidget(), f.edit->findChild<QLineEdit *>());
    }
    // A refused date keeps the shortcut from running.
    Fixture f;
    bool ran = false;
    auto *shortcut = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_S), &f.dialog);
    QObject::connect(shortcut, &QShortcut::activated, [&] { ran = true; });
    f.edit->selectAll();
    QTest::keyClicks(f.edit, QStringLiteral("2026/02/30"));
    QTest::keyClick(f.edit, Qt::Key_S, Qt::ControlModifier);
    EXPECT_FALSE(ran);
    EXPECT_TRUE(f.edit->isRefused());
    EXPECT_EQ(f.edit->date(), Shown);
}
