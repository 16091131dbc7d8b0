#include "common/time_edit.h"

#include "common/clipboard_text.h"
#include "common/window_helpers.h"

#include <QApplication>
#include <QClipboard>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QRegularExpression>
#include <QSignalBlocker>
#include <QToolTip>

namespace {

bool isTimeKey(QChar c)
{
    return c.isDigit() || c == u':';
}

}  // namespace

TypedTime parseTypedTime(const QString &raw, const QTime &base, bool minutesSection)
{
    const QString text = halfWidthNumberText(raw).trimmed();
    static const QRegularExpression withColon(QStringLiteral("^([0-9]{1,2}):([0-9]{1,2})$"));
    static const QRegularExpression digits(QStringLiteral("^[0-9]{1,4}$"));
    int h = 0, m = 0;
    if (const auto match = withColon.match(text); match.hasMatch()) {
        h = match.captured(1).toInt();
        m = match.captured(2).toInt();
    } else if (digits.match(text).hasMatch()) {
        if (text.size() >= 3) {
            // 1700, 900: the last two digits are the minutes.
            h = text.left(text.size() - 2).toInt();
            m = text.right(2).toInt();
        } else if (minutesSection) {
            h = base.isValid() ? base.hour() : 0;
            m = text.toInt();
        } else {
            h = text.toInt();
            m = base.isValid() ? base.minute() : 0;
        }
    } else {
        return {};
    }
    if (h > 23 || m > 59)
        return {TypedTime::Impossible, QTime()};
    return {TypedTime::Valid, QTime(h, m)};
}

TimeEdit::TimeEdit(QWidget *parent) : TypedValueEdit<QTimeEdit>(parent)
{
    setInputMethod(this, false);
    connect(this, &QTimeEdit::timeChanged, this, [this] { clearRefusal(); });
}

QValidator::State TimeEdit::validate(QString &text, int &pos) const
{
    // While the user types, the text is ours; it becomes a time when typing ends.
    if (typing_)
        return QValidator::Intermediate;
    return QTimeEdit::validate(text, pos);
}

void TimeEdit::type(const QString &keys)
{
    if (!typing_) {
        clearRefusal();
        typing_ = true;
        keys_.clear();
        const bool allSelected = lineEdit()->hasSelectedText() && lineEdit()->selectedText() == lineEdit()->text();
        minutes_ = !allSelected && currentSection() == QDateTimeEdit::MinuteSection;
    }
    for (const QChar c : halfWidthNumberText(keys))
        if (isTimeKey(c) && keys_.size() < 5)
            keys_ += c;
    const QSignalBlocker quiet(lineEdit());
    lineEdit()->setText(keys_);
    lineEdit()->setCursorPosition(int(keys_.size()));
}

void TimeEdit::keyPressEvent(QKeyEvent *event)
{
    if (event->matches(QKeySequence::Paste)) {
        event->accept();
        typing_ = false;
        type(QApplication::clipboard()->text().trimmed());
        commitTyped();
        return;
    }
    const QString text = halfWidthNumberText(event->text());
    if (plainKey(event) && text.size() == 1 && isTimeKey(text.at(0))) {
        event->accept();
        type(text);
        return;
    }
    if (typingKey(event))
        return;
    QTimeEdit::keyPressEvent(event);
}

void TimeEdit::inputMethodEvent(QInputMethodEvent *event)
{
    // Digits typed with the input method on arrive as committed text (full-width ones too).
    const QString committed = halfWidthNumberText(event->commitString());
    if (!committed.isEmpty() && std::all_of(committed.begin(), committed.end(), isTimeKey)) {
        event->accept();
        type(committed);
        return;
    }
    QTimeEdit::inputMethodEvent(event);
}

bool TimeEdit::commitTyped()
{
    const QString text = keys_;
    typing_ = false;
    keys_.clear();
    const TypedTime typed = parseTypedTime(text, time(), minutes_);
    if (typed.state != TypedTime::Valid || typed.time < minimumTime() || typed.time > maximumTime()) {
        refuse(text, typed.state);
        return false;
    }
    clearRefusal();
    setTime(typed.time);
    if (lineEdit()->text() != shownText())
        lineEdit()->setText(shownText());
    return true;
}

void TimeEdit::eraseTyped()
{
    keys_.chop(1);
    if (keys_.isEmpty()) {
        cancelTyped();
        return;
    }
    const QSignalBlocker quiet(lineEdit());
    lineEdit()->setText(keys_);
}

void TimeEdit::cancelTyped()
{
    typing_ = false;
    keys_.clear();
    lineEdit()->setText(shownText());
}

void TimeEdit::refuse(const QString &text, TypedTime::State state)
{
    const QString why = state == TypedTime::Impossible
                            ? QStringLiteral("「%1」という時刻はありません。").arg(text)
                            : QStringLiteral("「%1」は時刻として読めません。").arg(text);
    const QString tip =
        why
        + QStringLiteral("\n17:00 または 1700 の形で入力してください。\n時刻は %1 のままです。").arg(shownText());
    showRefusal(text, tip);
    emit refused(text);
}
