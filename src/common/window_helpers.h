#pragma once
// Small pieces every window uses: the combo box that announces its drop-down, Enter moving to the
// next field, the input-method switch, labels tied to their controls.

#include <QComboBox>
#include <QObject>
#include <QSet>
#include <functional>

class QDialog;
class QLabel;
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
    void exclude(QWidget *w) { m_except.insert(w); }
    void setEnabled(bool on) { m_enabled = on; }
    bool isEnabled() const { return m_enabled; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QWidget *m_window;
    QSet<QWidget *> m_except;
    bool m_enabled = true;
};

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
    bool childOpen() const { return m_childOpen; }

private:
    void runChild(const std::function<void()> &openChild);

    QDialog *m_owner;
    bool m_inExec = false;
    bool m_childOpen = false;
    std::function<void()> m_pendingChild;
};
