// The keyboard rules every window shares: Tab leaves a read-only list, Enter presses a focused
// push button (and moves on from an input box), a button's shortcut works only while the button
// can be pressed and is named in its tooltip, Ctrl+W closes a window, Qt's file dialog speaks Japanese.
#include "common/str_col_grid.h"
#include "common/japanese_qt_texts.h"
#include "common/window_helpers.h"
#include "support/polling.h"

#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QMessageBox>
#include <QTemporaryDir>
#include <QTreeView>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTableView>
#include <QTest>
#include <QVBoxLayout>
#include <gtest/gtest.h>

namespace {

// A window: a box, a list, a button after it.
struct ListWindow {
    // The window is declared first because the two widgets below are built with it as their
    // parent; it owns them and the list, so no raw pointer here needs deleting.
    QDialog window;
    QLineEdit *before = new QLineEdit(&window);
    QPushButton *after = new QPushButton(QStringLiteral("閉じる"), &window);
    QAbstractItemView *list = nullptr;

    // The view arrives without a parent and is moved into the window, which then deletes it. The
    // tab chain is box, list, button, so each test can tell which neighbour a key moved the focus
    // to.
    explicit ListWindow(QAbstractItemView *view) : list(view)
    {
        view->setParent(&window);
        auto *layout = new QVBoxLayout(&window);
        layout->addWidget(before);
        layout->addWidget(view);
        layout->addWidget(after);
        // With auto-default off, the button does not become the dialog's default, so the dialog's
        // own Enter handling does not take keys meant for the list.
        after->setAutoDefault(false);
        QWidget::setTabOrder(before, view);
        QWidget::setTabOrder(view, after);
        // A table view moves between cells on Tab by default; the first test expects Tab to leave
        // the list with the current cell unchanged.
        leaveListWithTab(view);
        window.show();
        // The window is made active before the list is focused, so key clicks go to the focused
        // widget.
        QApplication::setActiveWindow(&window);
        view->setFocus();
    }
};

// An empty 3 by 3 table with its top-left cell current, so the tests can compare the current index
// before and after the keys. The model is parented to the view and goes with it.
QTableView *tableView()
{
    auto *view = new QTableView;
    auto *model = new QStandardItemModel(3, 3, view);
    view->setModel(model);
    view->setCurrentIndex(model->index(0, 0));
    return view;
}

// The grid is given goTabs and row selection among its options and a current cell other than the
// first. The test checks that Tab still leaves it and the cell stays put.
TStrColGrid *strColGrid()
{
    auto *grid = new TStrColGrid;
    grid->setOptions(goFixedVertLine | goFixedHorzLine | goVertLine | goHorzLine | goRangeSelect | goRowSelect
                     | goTabs);
    grid->setColCount(3);
    grid->setRowCount(4);
    grid->setCurrentCell(0, 1);
    return grid;
}

// Each key is tried on a plain table view and on the grid, each in its own window. The list is
// focused again before every key because the key before moved the focus out of it.
TEST(WindowKeys, TabShiftTabAndCtrlTabLeaveAReadOnlyList)
{
    // The casts give the initializer list a single element type.
    for (QAbstractItemView *view :
         {static_cast<QAbstractItemView *>(tableView()), static_cast<QAbstractItemView *>(strColGrid())}) {
        ListWindow w(view);
        const QModelIndex start = view->currentIndex();
        QTest::keyClick(view, Qt::Key_Tab);
        EXPECT_EQ(w.window.focusWidget(), w.after);
        EXPECT_EQ(view->currentIndex(), start);  // the cell did not move

        view->setFocus();
        QTest::keyClick(view, Qt::Key_Backtab, Qt::ShiftModifier);
        EXPECT_EQ(w.window.focusWidget(), w.before);

        view->setFocus();
        QTest::keyClick(view, Qt::Key_Tab, Qt::ControlModifier);
        EXPECT_EQ(w.window.focusWidget(), w.after);
        view->setFocus();
        // Ctrl+Shift+Tab must go back to the box just as Shift+Tab does.
        QTest::keyClick(view, Qt::Key_Tab, Qt::ControlModifier | Qt::ShiftModifier);
        EXPECT_EQ(w.window.focusWidget(), w.before);
        EXPECT_EQ(view->currentIndex(), start);
    }
}

TEST(WindowKeys, EnterAndDeleteOnAListRunTheirActions)
{
    // Return and keypad Enter should both run the open action and Delete the delete action, giving
    // 2 and 1.
    ListWindow w(tableView());
    int opened = 0, deleted = 0;
    listKeys(
        w.list, [&] { ++opened; }, [&] { ++deleted; });
    QTest::keyClick(w.list, Qt::Key_Return);
    // Keypad Enter arrives as Key_Enter with the keypad modifier, a different key from Return.
    QTest::keyClick(w.list, Qt::Key_Enter, Qt::KeypadModifier);
    QTest::keyClick(w.list, Qt::Key_Delete);
    EXPECT_EQ(opened, 2);
    EXPECT_EQ(deleted, 1);
}

TEST(WindowKeys, EnterPressesAFocusedButtonAndMovesOnFromABox)
{
    QDialog window;
    auto *box = new QLineEdit(&window);
    auto *run = new QPushButton(QStringLiteral("実　行"), &window);
    auto *next = new QLineEdit(&window);
    // Auto-default off keeps the dialog from pressing this button on Enter in the box, so the
    // press count can stay 0 below.
    run->setAutoDefault(false);
    auto *layout = new QVBoxLayout(&window);
    layout->addWidget(box);
    layout->addWidget(run);
    layout->addWidget(next);
    // The focus mover is parented to the window and goes with it; the button rule is set up
    // without naming a window.
    new EnterMovesFocus(&window);
    enterPressesButtons();
    int pressed = 0;
    QObject::connect(run, &QPushButton::clicked, [&] { ++pressed; });
    window.show();
    QApplication::setActiveWindow(&window);

    box->setFocus();
    // Enter in a box moves on to the next widget in tab order, here the button, and presses
    // nothing.
    QTest::keyClick(box, Qt::Key_Return);
    EXPECT_EQ(window.focusWidget(), run);  // the box passes the focus on
    EXPECT_EQ(pressed, 0);
    // With the button focused, Enter presses it once and leaves the focus where it is.
    QTest::keyClick(run, Qt::Key_Return);
    EXPECT_EQ(pressed, 1);  // the button is pressed, the focus stays
    EXPECT_EQ(window.focusWidget(), run);
    QTest::keyClick(run, Qt::Key_Enter, Qt::KeypadModifier);
    EXPECT_EQ(pressed, 2);
}

TEST(WindowKeys, AShortcutPressesItsButtonOnlyWhileItCanBePressed)
{
    QDialog window;
    auto *layout = new QVBoxLayout(&window);
    auto *box = new QLineEdit(&window);
    auto *save = new QPushButton(QStringLiteral("登　録"), &window);
    layout->addWidget(box);
    layout->addWidget(save);
    // The tooltip is expected to name the key, so this check also shows that the registration key
    // is Ctrl+S.
    giveShortcut(save, keys::registration());
    EXPECT_EQ(save->toolTip(), QStringLiteral("Ctrl+S"));
    int pressed = 0;
    QObject::connect(save, &QPushButton::clicked, [&] { ++pressed; });
    window.show();
    QApplication::setActiveWindow(&window);
    box->setFocus();

    QTest::keyClick(box, Qt::Key_S, Qt::ControlModifier);
    EXPECT_EQ(pressed, 1);
    // Neither the disabled nor the hidden press may count, so the count must still be 1 after
    // both.
    save->setEnabled(false);
    QTest::keyClick(box, Qt::Key_S, Qt::ControlModifier);
    // The button is enabled again before hiding, so the last press tests hiding on its own.
    save->setEnabled(true);
    save->hide();
    QTest::keyClick(box, Qt::Key_S, Qt::ControlModifier);
    EXPECT_EQ(pressed, 1);

    // A key the window answers itself is only named.
    auto *cancel = new QPushButton(QStringLiteral("取り消し"), &window);
    // Esc is not pressed here, since that key belongs to the dialog itself.
    nameKeyInTooltip(cancel, keys::cancel());
    EXPECT_EQ(cancel->toolTip(), QStringLiteral("Esc"));
}

}  // namespace

namespace {

// Every key gets its own button. Each key is then typed in a one-line box and in a multi-line box,
// and exactly that key's button must report a press.
TEST(WindowKeys, TheProgramsKeysReachTheirButtonsFromTextBoxesToo)
{
    // A box that takes a key for itself (Ctrl+E as "end of line" on some systems) would swallow a
    // button's key while the user types; none of the program's keys may be such a key.
    const QKeySequence all[] = {keys::registration(),
                                keys::newItem(),
                                keys::addRow(),
                                keys::edit(),
                                keys::remove(),
                                keys::open(),
                                keys::print(),
                                keys::run(),
                                keys::exportXlsx(),
                                keys::exportPdf(),
                                keys::close(),
                                keys::confirm(),
                                QKeySequence(Qt::CTRL | Qt::Key_L),
                                QKeySequence(Qt::CTRL | Qt::Key_J),
                                QKeySequence(Qt::CTRL | Qt::Key_T),
                                QKeySequence(Qt::CTRL | Qt::Key_K),
                                QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_C),
                                QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_A),
                                QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_U),
                                QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_F)};
    QDialog window;
    auto *layout = new QVBoxLayout(&window);
    auto *line = new QLineEdit(QStringLiteral("abc"), &window);
    auto *memo = new QPlainTextEdit(QStringLiteral("abc"), &window);
    layout->addWidget(line);
    layout->addWidget(memo);
    QStringList pressed;
    for (const QKeySequence &key : all) {
        auto *b = new QPushButton(key.toString(), &window);
        layout->addWidget(b);
        giveShortcut(b, key);
        // Each button records its own key's text, so a key that reached the wrong button shows up
        // as a mismatch.
        QObject::connect(b, &QPushButton::clicked, [&pressed, key] { pressed << key.toString(); });
    }
    window.show();
    QApplication::setActiveWindow(&window);
    for (QWidget *box : {static_cast<QWidget *>(line), static_cast<QWidget *>(memo)}) {
        box->setFocus();
        for (const QKeySequence &key : all) {
            // The list is cleared per key, so a key that pressed no button, or more than one,
            // fails the check.
            pressed.clear();
            // Only the first combination of each sequence is typed.
            const QKeyCombination combination = key[0];
            QTest::keyClick(box, combination.key(), combination.keyboardModifiers());
            // The class name in the message tells which box swallowed the key.
            EXPECT_EQ(pressed, QStringList{key.toString()}) << box->metaObject()->className();
        }
    }
}

}  // namespace

TEST(WindowKeys, CtrlWCancelsADialogWithoutACloseButtonButNotAMessageBox)
{
    // The close key is set up once for the whole program; this dialog has no close button, yet
    // Ctrl+W must still reject it.
    closeKeyClosesWindows();
    QDialog dialog;
    auto *box = new QLineEdit(&dialog);
    dialog.show();
    QApplication::setActiveWindow(&dialog);
    box->setFocus();
    QTest::keyClick(box, Qt::Key_W, Qt::ControlModifier);
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(dialog.result(), QDialog::Rejected);

    // A question is answered on purpose, never by the window key.
    QMessageBox question(QMessageBox::Question, QStringLiteral("工事日報管理"), QStringLiteral("削除しますか？"),
                         QMessageBox::Yes | QMessageBox::No);
    question.show();
    QApplication::setActiveWindow(&question);
    // The key is sent while the No button has focus, and the question must stay open.
    question.button(QMessageBox::No)->setFocus();
    QTest::keyClick(question.button(QMessageBox::No), Qt::Key_W, Qt::ControlModifier);
    EXPECT_TRUE(question.isVisible());
}

TEST(WindowKeys, QtsFileDialogSpeaksJapanese)
{
    // Called before the dialog is built, so the dialog's texts come out in Japanese.
    useJapaneseQtTexts();
    QTemporaryDir dir;
    QDir(dir.path()).mkdir(QStringLiteral("写真"));
    QFileDialog dialog(nullptr, QStringLiteral("出面表のひな形を選択"), dir.path());
    // Qt's own widget dialog is used instead of the platform's, so its tree view named treeView
    // exists to inspect.
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setViewMode(QFileDialog::Detail);
    dialog.show();
    auto *view = dialog.findChild<QTreeView *>(QStringLiteral("treeView"));
    // ASSERT stops the test here if the view is missing, before the code below uses it.
    ASSERT_NE(view, nullptr);
    QStringList titles;
    for (int c = 0; c < view->model()->columnCount(); ++c)
        titles << view->model()->headerData(c, Qt::Horizontal).toString();
    EXPECT_EQ(titles, (QStringList{"名前", "サイズ", "タイプ", "更新日"}));
    // The folder's type, which Qt's translation file lacks.
    EXPECT_EVENTUALLY_EQ(view->model()->rowCount(view->rootIndex()), 1);
    EXPECT_EQ(view->model()->index(0, 2, view->rootIndex()).data().toString(), QStringLiteral("フォルダー"));
    EXPECT_EQ(dialog.findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Cancel)->text(),
              QStringLiteral("キャンセル"));
}
