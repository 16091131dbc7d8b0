#include "common/date_edit.h"

#include "common/window_helpers.h"

#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>
#include <QLineEdit>
#include <QRegularExpression>
#include <QSignalBlocker>
#include <QToolTip>

namespace {

const QString DisplayFormat = QStringLiteral("yyyy/MM/dd");
// Where each section of "yyyy/MM/dd" starts, and how many digits it holds.
constexpr int SectionStart[] = {0, 5, 8};
constexpr int SectionWidth[] = {4, 2, 2};
constexpr int SectionCount = 3;

bool isSeparator(QChar c)
{
    return c == QLatin1Char('/') || c == QLatin1Char('-');
}

int leadingDigits(const QString &text)
{
    int n = 0;
    while (n < text.size() && text.at(n).isDigit())
        ++n;
    return n;
}

}  // namespace

TypedDate parseTypedDate(const QString &raw, const QDate &base)
{
    // Full-width digits and slashes (typed with the input method on, or pasted) count as ASCII.
    QString text = raw.normalized(QString::NormalizationForm_KC).trimmed();
    if (!text.isEmpty() && isSeparator(text.back()))
        text.chop(1);  // "2024/05/" is what typing leaves before the day

    static const QRegularExpression separated(QStringLiteral("^([0-9]{4})([/-])([0-9]{1,2})(?:\\2([0-9]{1,2}))?$"));
    static const QRegularExpression digitsOnly(QStringLiteral("^([0-9]{4})([0-9]{2})([0-9]{2})$"));
    static const QRegularExpression yearOnly(QStringLiteral("^[0-9]{4}$"));

    int y = 0, m = 0, d = 0;
    if (const auto match = separated.match(text); match.hasMatch()) {
        y = match.captured(1).toInt();
        m = match.captured(3).toInt();
        d = match.captured(4).isEmpty() ? base.day() : match.captured(4).toInt();
    } else if (const auto match = digitsOnly.match(text); match.hasMatch()) {
        y = match.captured(1).toInt();
        m = match.captured(2).toInt();
        d = match.captured(3).toInt();
    } else if (yearOnly.match(text).hasMatch()) {
        y = text.toInt();
        m = base.month();
        d = base.day();
    } else {
        return {};
    }
    const QDate date(y, m, d);
    if (!date.isValid())
        return {TypedDate::Impossible, QDate()};
    return {TypedDate::Valid, date};
}

DateEdit::DateEdit(QWidget *parent) : TypedValueEdit<QDateEdit>(parent)
{
    setCalendarPopup(true);
    setDisplayFormat(DisplayFormat);
    setInputMethod(this, false);
    // Any change of the date (calendar, arrow keys, a program) ends a refusal.
    connect(this, &QDateEdit::dateChanged, this, [this] { clearRefusal(); });
}

QValidator::State DateEdit::validate(QString &text, int &pos) const
{
    // While the user types, the text is ours; it becomes a date when typing ends.
    if (typing_)
        return QValidator::Intermediate;
    const QValidator::State state = QDateEdit::validate(text, pos);
    if (state == QValidator::Acceptable)
        return state;
    const TypedDate typed = parseTypedDate(text, date());
    if (typed.state == TypedDate::Valid && typed.date >= minimumDate() && typed.date <= maximumDate())
        return QValidator::Acceptable;
    if (typed.state == TypedDate::Impossible)
        return QValidator::Intermediate;
    return state;
}

void DateEdit::fixup(QString &input) const
{
    // The default fixup moves a day that does not exist to the month's last day: never change
    // a date the user typed behind their back.
    if (parseTypedDate(input, date()).state != TypedDate::Valid)
        return;
    QDateEdit::fixup(input);
}

QDateTime DateEdit::dateTimeFromText(const QString &text) const
{
    const TypedDate typed = parseTypedDate(text, date());
    if (typed.state == TypedDate::Valid) {
        QDateTime dt = dateTime();
        dt.setDate(typed.date);
        return dt;
    }
    return QDateEdit::dateTimeFromText(text);
}

void DateEdit::keyPressEvent(QKeyEvent *event)
{
    if (event->matches(QKeySequence::Paste)) {
        event->accept();
        startTyping();
        typed_ = QApplication::clipboard()->text().normalized(QString::NormalizationForm_KC).trimmed();
        showTyped();
        commitTyped();
        return;
    }

    // A refused text still on show can be corrected: Backspace takes it up again for typing.
    if (!typing_ && event->key() == Qt::Key_Backspace && refusedTextShown()) {
        event->accept();
        typed_ = lineEdit()->text();
        typed_.chop(1);
        keys_ = typed_;
        prefix_.clear();
        clearRefusal();
        typing_ = true;
        if (typed_.isEmpty())
            cancelTyped();
        else
            showTyped();
        return;
    }

    const QString text = event->text();
    if (plainKey(event) && text.size() == 1 && (text.at(0).isDigit() || isSeparator(text.at(0)))) {
        event->accept();
        const QChar c = text.at(0);
        if (!typing_ && isSeparator(c)) {
            // A slash between sections moves on to the next section.
            selectSection(qMin(currentSectionIndex() + 1, SectionCount - 1));
            return;
        }
        if (!typing_)
            startTyping();
        type(c);
        return;
    }

    const bool wasTyping = typing_;
    if (typingKey(event))
        return;
    if (!wasTyping && event->key() == Qt::Key_Escape && refusedTextShown()) {
        // Escape puts the box back to its date; a second Escape reaches the dialog.
        event->accept();
        lineEdit()->setText(shownText());
        clearRefusal();
        return;
    }
    QDateEdit::keyPressEvent(event);
}

void DateEdit::selectSection(int index)
{
    setCurrentSectionIndex(index);
    lineEdit()->setSelection(SectionStart[index], SectionWidth[index]);
}

void DateEdit::startTyping()
{
    // Typing over the whole text, over a refused text, or in the year section starts a whole
    // date; in the month or day section it replaces that section and the ones after it.
    const bool allSelected = (lineEdit()->hasSelectedText() && lineEdit()->selectedText() == lineEdit()->text())
        || refusedTextShown();
    clearRefusal();
    const int section = allSelected ? 0 : qBound(0, currentSectionIndex(), SectionCount - 1);
    prefix_ = shownText().left(SectionStart[section]);
    typed_.clear();
    keys_.clear();
    typing_ = true;
}

void DateEdit::type(QChar c)
{
    keys_ += c;
    if (!prefix_.isEmpty() && leadingDigits(keys_) > 2) {
        // Three digits in a row are a year: the user clicked into the month or day and typed a
        // whole date (2026/11/30 or 20261130). It stands for itself, typed from the year on;
        // the day section alone would keep two of its digits and drop the rest.
        const QString keys = keys_;
        prefix_.clear();
        typed_.clear();
        keys_.clear();
        for (const QChar k : keys)
            type(k);
        return;
    }
    const QString shown = composed();
    const int section = int(shown.count(QLatin1Char('/')) + shown.count(QLatin1Char('-')));
    const int groupLength = int(shown.size() - (shown.lastIndexOf(QRegularExpression(QStringLiteral("[/-]"))) + 1));
    if (isSeparator(c)) {
        // A slash ends the section being typed (the slash after a full section is already there).
        if (groupLength > 0 && section < SectionCount - 1)
            typed_ += QLatin1Char('/');
    } else if (section < SectionCount && groupLength < SectionWidth[section]) {
        typed_ += c;
        // A full year or month goes on to the next section by itself, so digits only work too.
        if (groupLength + 1 == SectionWidth[section] && section < SectionCount - 1)
            typed_ += QLatin1Char('/');
    }
    showTyped();
}

QString DateEdit::composed() const
{
    // A text that begins with a year stands for the whole date, whatever section it was typed in.
    if (leadingDigits(typed_) > 2)
        return typed_;
    return prefix_ + typed_;
}

void DateEdit::showTyped()
{
    const QString text = composed();
    // The spin box must not hear of a half-typed text: it would read it as a date (or put the
    // old date back) as soon as the cursor crosses a section.
    const QSignalBlocker quiet(lineEdit());
    lineEdit()->setText(text);
    lineEdit()->setCursorPosition(int(text.size()));
}

bool DateEdit::commitTyped()
{
    const QString text = lineEdit()->text();
    typing_ = false;
    typed_.clear();
    keys_.clear();
    const TypedDate typed = parseTypedDate(text, date());
    if (typed.state != TypedDate::Valid || typed.date < minimumDate() || typed.date > maximumDate()) {
        refuse(text, typed.state);
        return false;
    }
    clearRefusal();
    setDate(typed.date);
    if (lineEdit()->text() != shownText())
        lineEdit()->setText(shownText());
    return true;
}

void DateEdit::eraseTyped()
{
    typed_.chop(1);
    keys_ = typed_;
    if (typed_.isEmpty())
        cancelTyped();
    else
        showTyped();
}

void DateEdit::cancelTyped()
{
    typing_ = false;
    typed_.clear();
    keys_.clear();
    lineEdit()->setText(shownText());
    selectSection(qBound(0, currentSectionIndex(), SectionCount - 1));
}

void DateEdit::refuse(const QString &text, int state)
{
    const QString why = state == TypedDate::Impossible
        ? QStringLiteral("「%1」という日付はありません。").arg(text)
        : QStringLiteral("「%1」は日付として読めません。").arg(text);
    const QString tip = why + QStringLiteral("\n2024/05/07、2024-05-07 または 20240507 の形で入力してください。"
                                             "\n日付は %1 のままです。").arg(shownText());
    showRefusal(text, tip);
    emit refused(text);
}
