#include "common/window_helpers.h"

#include "common/date_edit.h"
#include "common/date_helpers.h"
#include "common/prompter.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QApplication>
#include <QPushButton>
#include <QShortcut>
#include <QDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QPlainTextEdit>
#include <QMessageBox>
#include <QPointer>
#include <QProgressDialog>
#include <QScopeGuard>
#include <QScreen>
#include <QTextEdit>
#include <QWidget>
#include <utility>

DropDownComboBox::DropDownComboBox(QWidget *parent) : QComboBox(parent)
{
    setEditable(true);
    setInsertPolicy(QComboBox::NoInsert);
}

void DropDownComboBox::showPopup()
{
    // Rebuilding the list clears the edit text; keep what the user typed.
    const QString text = currentText();
    emit dropDown();
    setEditText(text);
    QComboBox::showPopup();
}

EnterMovesFocus::EnterMovesFocus(QWidget *window) : QObject(window), window_(window)
{
    qApp->installEventFilter(this);
}

bool EnterMovesFocus::eventFilter(QObject *watched, QEvent *event)
{
    if (!enabled_ || event->type() != QEvent::KeyPress)
        return false;
    auto *key = static_cast<QKeyEvent *>(event);
    if (key->key() != Qt::Key_Return && key->key() != Qt::Key_Enter)
        return false;
    auto *w = qobject_cast<QWidget *>(watched);
    if (!w || w->window() != window_ || w != QApplication::focusWidget())
        return false;
    // A push button is pressed by Enter (enterPressesButtons), not passed over.
    if (qobject_cast<QPushButton *>(w))
        return false;
    for (QWidget *p = w; p && p != window_; p = p->parentWidget()) {
        if (except_.contains(p) || qobject_cast<QPlainTextEdit *>(p) || qobject_cast<QTextEdit *>(p)
            || qobject_cast<QAbstractItemView *>(p))
            return false;
    }
    // A date typed that does not exist stays in its box, red, instead of being left behind.
    for (QWidget *p = w; p && p != window_; p = p->parentWidget())
        if (auto *date = qobject_cast<DateEdit *>(p)) {
            if (!date->finishTyping())
                return true;
            break;
        }
    moveFocusOn(w);
    return true;
}

bool moveFocusOn(QWidget *from, bool forward)
{
    // The next control in tab order that takes keyboard focus, as Tab would choose it.
    QWidget *window = from->window();
    const auto takesTab = [window](QWidget *w) {
        return w->window() == window && w->isVisible() && w->isEnabled() && (w->focusPolicy() & Qt::TabFocus)
               && !w->focusProxy();
    };
    for (QWidget *next = forward ? from->nextInFocusChain() : from->previousInFocusChain(); next && next != from;
         next = forward ? next->nextInFocusChain() : next->previousInFocusChain()) {
        // A control inside the list itself (its viewport, an open editor) is no way out.
        if (from->isAncestorOf(next))
            continue;
        if (takesTab(next)) {
            next->setFocus(forward ? Qt::TabFocusReason : Qt::BacktabFocusReason);
            return true;
        }
    }
    return false;
}

namespace {

// Catches the Tab keys of a read-only list before the list moves its current cell with them.
class TabLeavesList : public QObject {
public:
    explicit TabLeavesList(QAbstractItemView *view) : QObject(view), view_(view)
    {
        view->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched != view_ || (event->type() != QEvent::KeyPress && event->type() != QEvent::ShortcutOverride))
            return false;
        auto *key = static_cast<QKeyEvent *>(event);
        const Qt::KeyboardModifiers mods =
            key->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier);
        const bool tab = key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab;
        if (!tab || (mods & Qt::AltModifier))
            return false;
        if (event->type() == QEvent::ShortcutOverride) {
            // Ctrl+Tab belongs to the list, not to a window's shortcut.
            event->accept();
            return true;
        }
        const bool backward = key->key() == Qt::Key_Backtab || (mods & Qt::ShiftModifier);
        moveFocusOn(view_, !backward);
        return true;
    }

private:
    QAbstractItemView *view_;
};

class ListKeys : public QObject {
public:
    ListKeys(QAbstractItemView *view, std::function<void()> onEnter, std::function<void()> onDelete)
        : QObject(view), view_(view), onEnter_(std::move(onEnter)), onDelete_(std::move(onDelete))
    {
        view->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched != view_ || event->type() != QEvent::KeyPress)
            return false;
        auto *key = static_cast<QKeyEvent *>(event);
        if (key->modifiers() & ~Qt::KeypadModifier)
            return false;
        const std::function<void()> *action = nullptr;
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter)
            action = &onEnter_;
        else if (key->key() == Qt::Key_Delete)
            action = &onDelete_;
        if (!action || !*action)
            return false;
        if (!key->isAutoRepeat())
            (*action)();
        return true;
    }

private:
    QAbstractItemView *view_;
    std::function<void()> onEnter_;
    std::function<void()> onDelete_;
};

// The key pressed on the widget that has the focus (application-wide filters see each key once
// for every widget it passes through), or null.
QKeyEvent *keyPressOnFocus(QObject *watched, QEvent *event)
{
    if (event->type() != QEvent::KeyPress || !watched->isWidgetType() || watched != QApplication::focusWidget())
        return nullptr;
    return static_cast<QKeyEvent *>(event);
}

// Presses the focused push button on Enter, in whatever window it is.
class EnterPressesButton : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        auto *key = keyPressOnFocus(watched, event);
        if (!key || (key->key() != Qt::Key_Return && key->key() != Qt::Key_Enter)
            || (key->modifiers() & ~(Qt::KeypadModifier | Qt::ShiftModifier)))
            return false;
        auto *button = qobject_cast<QPushButton *>(watched);
        if (!button || !button->isEnabled() || !button->isVisible())
            return false;
        if (key->isAutoRepeat())
            return true;
        button->click();
        return true;
    }
};

}  // namespace

void leaveListWithTab(QAbstractItemView *view)
{
    view->setTabKeyNavigation(false);
    new TabLeavesList(view);
}

void listKeys(QAbstractItemView *view, std::function<void()> onEnter, std::function<void()> onDelete)
{
    new ListKeys(view, std::move(onEnter), std::move(onDelete));
}

namespace {
// Ctrl+W for windows without a button that takes it: a dialog is cancelled as Escape or its
// close box would, another window is closed. Message boxes and progress windows are left alone
// (their answer is given on purpose).
class CloseKeyClosesWindow : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        auto *key = keyPressOnFocus(watched, event);
        if (!key || QKeySequence(key->keyCombination()) != keys::close())
            return false;
        QWidget *window = static_cast<QWidget *>(watched)->window();
        if (qobject_cast<QMessageBox *>(window) || qobject_cast<QProgressDialog *>(window))
            return false;
        if (key->isAutoRepeat())
            return true;
        if (auto *dialog = qobject_cast<QDialog *>(window))
            dialog->reject();
        else
            window->close();
        return true;
    }
};
}  // namespace

void closeKeyClosesWindows()
{
    static QPointer<CloseKeyClosesWindow> filter;
    if (filter || !qApp)
        return;
    filter = new CloseKeyClosesWindow(qApp);
    qApp->installEventFilter(filter);
}

void enterPressesButtons()
{
    static QPointer<EnterPressesButton> filter;
    if (filter || !qApp)
        return;
    filter = new EnterPressesButton(qApp);
    qApp->installEventFilter(filter);
}

void giveShortcut(QAbstractButton *button, const QKeySequence &key)
{
    // Owned by the button: a hidden or disabled button does not take the key.
    auto *shortcut = new QShortcut(key, button);
    shortcut->setContext(Qt::WindowShortcut);
    QObject::connect(shortcut, &QShortcut::activated, button, [button] {
        if (button->isVisible() && button->isEnabled())
            button->click();
    });
    nameKeyInTooltip(button, key);
}

QPushButton *windowButton(const char *name, const QString &caption, QWidget *parent, QSize minimumSize,
                          const QKeySequence &key)
{
    auto *b = new QPushButton(caption, parent);
    b->setObjectName(QString::fromLatin1(name));
    b->setAutoDefault(false);
    if (minimumSize.isValid())
        b->setMinimumSize(minimumSize);
    if (!key.isEmpty())
        giveShortcut(b, key);
    return b;
}

void nameKeyInTooltip(QAbstractButton *button, const QKeySequence &key)
{
    const QString text = key.toString(QKeySequence::NativeText);
    if (button->toolTip().isEmpty())
        button->setToolTip(text);
    else if (!button->toolTip().contains(text))
        button->setToolTip(button->toolTip() + QStringLiteral("（") + text + QStringLiteral("）"));
}

namespace keys {
QKeySequence registration()
{
    return QKeySequence(Qt::CTRL | Qt::Key_S);
}
QKeySequence newItem()
{
    return QKeySequence(Qt::CTRL | Qt::Key_N);
}
QKeySequence addRow()
{
    return QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_N);
}
QKeySequence edit()
{
    return QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_E);
}
QKeySequence remove()
{
    return QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_D);
}
QKeySequence open()
{
    return QKeySequence(Qt::CTRL | Qt::Key_O);
}
QKeySequence print()
{
    return QKeySequence(Qt::CTRL | Qt::Key_P);
}
QKeySequence run()
{
    return QKeySequence(Qt::Key_F5);
}
QKeySequence exportXlsx()
{
    return QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_X);
}
QKeySequence exportPdf()
{
    return QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_P);
}
QKeySequence close()
{
    return QKeySequence(Qt::CTRL | Qt::Key_W);
}
QKeySequence cancel()
{
    return QKeySequence(Qt::Key_Escape);
}
QKeySequence confirm()
{
    return QKeySequence(Qt::CTRL | Qt::Key_Return);
}
}  // namespace keys

void maximizeFillingScreen(QWidget *window, QWidget *parent)
{
    if (const QScreen *screen = parent ? parent->screen() : QGuiApplication::primaryScreen())
        window->setGeometry(screen->availableGeometry());
    window->setWindowState(window->windowState() | Qt::WindowMaximized);
}

void setInputMethod(QWidget *w, bool on)
{
    w->setAttribute(Qt::WA_InputMethodEnabled, on);
}

QLabel *buddyLabel(const QString &text, QWidget *buddy, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setBuddy(buddy);
    if (buddy && buddy->accessibleName().isEmpty())
        buddy->setAccessibleName(text);
    return label;
}

HideWhileChildRuns::HideWhileChildRuns(QDialog *owner) : owner_(owner) {}

int HideWhileChildRuns::exec()
{
    inExec_ = true;
    const auto reset = qScopeGuard([this] {
        inExec_ = false;
        pendingChild_ = nullptr;
    });
    for (;;) {
        const int result = owner_->QDialog::exec();
        if (!pendingChild_)
            return result;
        // The loop was left because the window was hidden for a child; entering it again shows
        // the window as a modal one once more.
        runChild(std::exchange(pendingChild_, nullptr));
    }
}

void HideWhileChildRuns::runHidden(std::function<void()> openChild)
{
    if (inExec_) {
        // Hiding ends the modal loop: exec() runs the child and then enters the loop again.
        pendingChild_ = std::move(openChild);
        owner_->hide();
        return;
    }
    owner_->hide();
    runChild(openChild);
    if (!owner_->isVisible())
        owner_->show();
}

void HideWhileChildRuns::runChild(const std::function<void()> &openChild)
{
    childOpen_ = true;
    const auto reset = qScopeGuard([this] { childOpen_ = false; });
    openChild();
}

QDate lastDayOfMonthTold(const QDateTime &sdate, Prompter &prompter)
{
    if (const std::optional<QDateTime> last = Last_Day(sdate))
        return last->date();
    prompter.information(lastDayFailedMessage());
    return sdate.date();
}
