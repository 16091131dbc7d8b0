#pragma once
// Small pieces every window uses: the combo box that announces its drop-down, Enter moving to the
// next field, the input-method switch, labels tied to their controls.

#include <QComboBox>
#include <QDateTime>
#include <QKeySequence>
#include <QObject>
#include <QSet>
#include <QSize>
#include <functional>

class QAbstractButton;
class QAbstractItemView;
class QDialog;
class QLabel;
class QPushButton;
class QWidget;

// Editable combo box that emits dropDown() just before its list opens, so the list can be rebuilt.
class DropDownComboBox : public QComboBox {
    Q_OBJECT
public:
    explicit DropDownComboBox(QWidget *parent = nullptr);
    void showPopup() override;
signals:
    void dropDown();
};

// Installed on a window: Enter (Return or keypad Enter) moves the focus to the next control in tab
// order and is swallowed, except in multi-line editors, item views and the controls in `except`.
class EnterMovesFocus : public QObject {
    Q_OBJECT
public:
    explicit EnterMovesFocus(QWidget *window);
    void exclude(QWidget *w) { except_.insert(w); }
    void setEnabled(bool on) { enabled_ = on; }
    bool isEnabled() const { return enabled_; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QWidget *window_;
    QSet<QWidget *> except_;
    bool enabled_ = true;
};

// Moves the focus from `from` to the next (or previous) control in tab order that takes focus,
// as Tab and Shift+Tab choose it; true when one was found.
bool moveFocusOn(QWidget *from, bool forward = true);

// For a list that shows results and is not edited: Tab, Shift+Tab, Ctrl+Tab and Ctrl+Shift+Tab
// leave it for the next or previous control instead of moving from cell to cell, so the keyboard
// is never trapped in the list.
void leaveListWithTab(QAbstractItemView *view);

// Enter (Return or keypad Enter) and Delete on a list, for lists whose entries open and delete:
// `onEnter` opens the current entry, `onDelete` deletes it (after asking); either may be empty.
void listKeys(QAbstractItemView *view, std::function<void()> onEnter, std::function<void()> onDelete);

// Enter (Return or keypad Enter) on a focused push button presses it, in every window of the
// program (the Enter-moves-on habit is for input boxes). Installed once on the application;
// calling it again does nothing.
void enterPressesButtons();

// Gives a button its keyboard shortcut: the key presses the button (only while the button is
// visible and enabled, so a page that is not shown does not answer) and the button's tooltip
// names the key. The keys are the same for the same action in every window; see docs/keyboard.md.
void giveShortcut(QAbstractButton *button, const QKeySequence &key);

// A window's push button: its object name (the name tests and the key table in docs/keyboard.md use), caption
// and parent. It never becomes the dialog's default button when it takes the focus, so Enter in an
// input box does not press it (Enter on the focused button still does, see enterPressesButtons).
// A valid `minimumSize` gives the window's row of buttons one size (a width of 0 leaves the width
// free); a non-empty `key` becomes its shortcut as giveShortcut gives it.
QPushButton *windowButton(const char *name, const QString &caption, QWidget *parent, QSize minimumSize = {},
                          const QKeySequence &key = {});

// Names in the button's tooltip a key that the window itself already answers with that button
// (Escape for a dialog's cancel button, Enter on a list).
void nameKeyInTooltip(QAbstractButton *button, const QKeySequence &key);

// The program's keys for actions that several windows share.
namespace keys {
QKeySequence registration();  // 登録 (save): Ctrl+S
QKeySequence newItem();       // 新規登録, 日報の追加: Ctrl+N
QKeySequence addRow();        // 追加 of a row in a detail list: Ctrl+Shift+N
QKeySequence edit();          // 修正: Ctrl+Shift+E
QKeySequence remove();        // 削除: Ctrl+Shift+D
QKeySequence open();          // open the selected entry (工事日報入力, 選択): Ctrl+O
QKeySequence print();         // 印刷: Ctrl+P
QKeySequence run();           // 実行, 抽出: F5
QKeySequence exportXlsx();    // エクセルへ出力: Ctrl+Shift+X
QKeySequence exportPdf();     // PDFへ出力, PDF保存: Ctrl+Shift+P
QKeySequence close();         // 終了, 閉じる: Ctrl+W
QKeySequence cancel();        // 取り消し, キャンセル: Esc
QKeySequence confirm();       // OK, 複写: Ctrl+Return
}  // namespace keys

// Maximises a window and also gives it the whole available screen (of `parent`'s screen, or the
// primary one), so it fills the screen where no window manager maximises it.
void maximizeFillingScreen(QWidget *window, QWidget *parent = nullptr);
// Switches the input method of a control on (Japanese entry) or off (numbers, codes, dates).
void setInputMethod(QWidget *w, bool on);
// A label with `text` tied to `buddy` (also the buddy's accessible name).
QLabel *buddyLabel(const QString &text, QWidget *buddy, QWidget *parent = nullptr);

// A modal window that hides while a window opened from it runs modally, and comes back after.
// Hiding a dialog ends its modal loop, so while the child runs the loop is left; the child runs,
// and the loop is entered again with the window shown. The owner's exec() returns only when the
// window is really closed. The owner overrides exec() with `return hider.exec();` and opens its
// children through runHidden().
class HideWhileChildRuns {
public:
    explicit HideWhileChildRuns(QDialog *owner);
    HideWhileChildRuns(const HideWhileChildRuns &) = delete;
    HideWhileChildRuns &operator=(const HideWhileChildRuns &) = delete;

    // The owner's modal loop (QDialog::exec), re-entered after every child run from inside it.
    int exec();
    // Hides the owner while `openChild` runs (it shows its window modally), then shows the owner
    // again, unless something else has already shown it.
    void runHidden(std::function<void()> openChild);
    // Whether a child started through runHidden is running.
    bool childOpen() const { return childOpen_; }

private:
    void runChild(const std::function<void()> &openChild);

    QDialog *owner_;
    bool inExec_ = false;
    bool childOpen_ = false;
    std::function<void()> pendingChild_;
};

class Prompter;
// The date of Last_Day; when it cannot be built, tells "日付が変換できません" and gives the day
// of `sdate` unchanged.
QDate lastDayOfMonthTold(const QDateTime &sdate, Prompter &prompter);
