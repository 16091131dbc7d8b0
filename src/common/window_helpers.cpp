#include "common/window_helpers.h"

#include "common/date_edit.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QPlainTextEdit>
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

EnterMovesFocus::EnterMovesFocus(QWidget *window) : QObject(window), m_window(window)
{
    qApp->installEventFilter(this);
}

bool EnterMovesFocus::eventFilter(QObject *watched, QEvent *event)
{
    if (!m_enabled || event->type() != QEvent::KeyPress)
        return false;
    auto *key = static_cast<QKeyEvent *>(event);
    if (key->key() != Qt::Key_Return && key->key() != Qt::Key_Enter)
        return false;
    auto *w = qobject_cast<QWidget *>(watched);
    if (!w || w->window() != m_window || w != QApplication::focusWidget())
        return false;
    for (QWidget *p = w; p && p != m_window; p = p->parentWidget()) {
        if (m_except.contains(p) || qobject_cast<QPlainTextEdit *>(p) || qobject_cast<QTextEdit *>(p)
            || qobject_cast<QAbstractItemView *>(p))
            return false;
    }
    // A date typed that does not exist stays in its box, red, instead of being left behind.
    for (QWidget *p = w; p && p != m_window; p = p->parentWidget())
        if (auto *date = qobject_cast<DateEdit *>(p)) {
            if (!date->finishTyping())
                return true;
            break;
        }
    // The next control in tab order that takes keyboard focus, as Tab would choose it.
    for (QWidget *next = w->nextInFocusChain(); next && next != w; next = next->nextInFocusChain()) {
        if (next->window() == m_window && next->isVisible() && next->isEnabled()
            && (next->focusPolicy() & Qt::TabFocus) && !next->focusProxy()) {
            next->setFocus(Qt::TabFocusReason);
            break;
        }
    }
    return true;
}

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

HideWhileChildRuns::HideWhileChildRuns(QDialog *owner) : m_owner(owner) {}

int HideWhileChildRuns::exec()
{
    m_inExec = true;
    const auto reset = qScopeGuard([this] {
        m_inExec = false;
        m_pendingChild = nullptr;
    });
    for (;;) {
        const int result = m_owner->QDialog::exec();
        if (!m_pendingChild)
            return result;
        // The loop was left because the window was hidden for a child; entering it again shows
        // the window as a modal one once more.
        runChild(std::exchange(m_pendingChild, nullptr));
    }
}

void HideWhileChildRuns::runHidden(std::function<void()> openChild)
{
    if (m_inExec) {
        // Hiding ends the modal loop: exec() runs the child and then enters the loop again.
        m_pendingChild = std::move(openChild);
        m_owner->hide();
        return;
    }
    m_owner->hide();
    runChild(openChild);
    if (!m_owner->isVisible())
        m_owner->show();
}

void HideWhileChildRuns::runChild(const std::function<void()> &openChild)
{
    m_childOpen = true;
    const auto reset = qScopeGuard([this] { m_childOpen = false; });
    openChild();
}
