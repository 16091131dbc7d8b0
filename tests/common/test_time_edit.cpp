// The time editor's keys while a time is typed: Backspace, Escape, and Enter with a time that
// cannot be.
#include "common/time_edit.h"

#include <QDialog>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>
#include <gtest/gtest.h>

namespace {

const QTime Shown(8, 30);

// A shown dialog holding one time editor that has the keyboard focus, as after Tab.
struct Fixture {
    QDialog dialog;
    TimeEdit *edit;
    Fixture()
    {
        auto *layout = new QVBoxLayout(&dialog);
        edit = new TimeEdit(&dialog);
        layout->addWidget(edit);
        layout->addWidget(new QLineEdit(&dialog));
        edit->setTime(Shown);
        dialog.show();
        dialog.activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(&dialog));
        edit->setFocus(Qt::TabFocusReason);
    }
    QString text() const { return edit->findChild<QLineEdit *>()->text(); }
};

}  // namespace

TEST(TimeEdit, BackspaceTakesBackADigitAndEnterTakesTheTimeOnce)
{
    Fixture f;
    QSignalSpy finished(f.edit, &QAbstractSpinBox::editingFinished);
    QTest::keyClicks(f.edit, QStringLiteral("1745"));
    QTest::keyClick(f.edit, Qt::Key_Backspace);
    EXPECT_EQ(f.text(), QStringLiteral("174"));
    QTest::keyClicks(f.edit, QStringLiteral("0"));
    QTest::keyClick(f.edit, Qt::Key_Return);
    EXPECT_EQ(f.edit->time(), QTime(17, 40));
    EXPECT_EQ(finished.count(), 1);
    EXPECT_TRUE(f.dialog.isVisible());

    // Every digit taken back: the box shows its time again, unchanged.
    const QString shown = f.text();
    QTest::keyClicks(f.edit, QStringLiteral("9"));
    QTest::keyClick(f.edit, Qt::Key_Backspace);
    EXPECT_EQ(f.text(), shown);
    EXPECT_EQ(f.edit->time(), QTime(17, 40));
}

TEST(TimeEdit, EscapeWhileTypingRestoresTheTimeAndKeepsTheDialogOpen)
{
    Fixture f;
    const QString shown = f.text();
    QTest::keyClicks(f.edit, QStringLiteral("12"));
    QTest::keyClick(f.edit, Qt::Key_Escape);
    EXPECT_EQ(f.text(), shown);
    EXPECT_TRUE(f.dialog.isVisible());
    // Not typing any more: Escape is the dialog's again.
    QTest::keyClick(f.edit, Qt::Key_Escape);
    EXPECT_FALSE(f.dialog.isVisible());
    EXPECT_EQ(f.edit->time(), Shown);
}

TEST(TimeEdit, EnterOnATimeThatCannotBeKeepsItRefusedInFront)
{
    Fixture f;
    QSignalSpy finished(f.edit, &QAbstractSpinBox::editingFinished);
    QTest::keyClicks(f.edit, QStringLiteral("2561"));
    QTest::keyClick(f.edit, Qt::Key_Return);
    EXPECT_TRUE(f.edit->isRefused());
    EXPECT_EQ(f.text(), QStringLiteral("2561"));
    EXPECT_EQ(f.edit->time(), Shown);
    EXPECT_EQ(finished.count(), 0);
    EXPECT_TRUE(f.edit->hasFocus());
    EXPECT_TRUE(f.dialog.isVisible());
}
