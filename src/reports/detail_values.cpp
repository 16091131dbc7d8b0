#include "reports/detail_values.h"

#include "common/clipboard_text.h"
#include "common/number_text.h"

#include <cmath>

namespace {

// "h:mm", "hh:mm" and, with `seconds`, "h:mm:ss" / "hh:mm:ss" (digits and colons already half
// width, no blanks around). Read by hand: long lists hold a hundred thousand times.
QTime readTime(QStringView t, bool seconds)
{
    auto digit = [&](qsizetype i) {
        return i < t.size() && t[i] >= u'0' && t[i] <= u'9' ? int(t[i].unicode() - u'0') : -1;
    };
    qsizetype i = 0;
    int h = digit(0);
    if (h < 0)
        return QTime();
    i = 1;
    if (digit(1) >= 0) {
        h = h * 10 + digit(1);
        i = 2;
    }
    auto pair = [&](qsizetype at) {
        return digit(at) >= 0 && digit(at + 1) >= 0 ? digit(at) * 10 + digit(at + 1) : -1;
    };
    if (i >= t.size() || t[i] != u':')
        return QTime();
    const int m = pair(i + 1);
    if (m < 0)
        return QTime();
    i += 3;
    int sec = 0;
    if (i < t.size()) {
        if (!seconds || t[i] != u':' || (sec = pair(i + 1)) < 0 || i + 3 != t.size())
            return QTime();
    }
    if (h > 23 || m > 59 || sec > 59)
        return QTime();
    return QTime(h, m, sec);
}

bool isPlain(const QString &text)
{
    for (const QChar c : text)
        if (c.unicode() >= 0x80 || c == u' ' || c == u'\t')
            return false;
    return true;
}

}  // namespace

std::optional<double> hourValue(const QString &text)
{
    const QString t = isPlain(text) ? text : halfWidthNumberText(text).trimmed();
    if (t.isEmpty())
        return 0.0;
    // The reading of the leading number stays ("7.5h" is 7.5); a text that does not begin with a
    // number is none (the plain reading would make "NaN", "inf" or "abc" 0 without a word).
    const QChar first = t.at(0);
    const bool digitNext = t.size() > 1 && t.at(1).isDigit();
    const bool startsNumber = first.isDigit()
                              || ((first == u'+' || first == u'-' || first == u'.')
                                  && (digitNext || (t.size() > 2 && t.at(1) == u'.' && t.at(2).isDigit())));
    if (!startsNumber)
        return std::nullopt;
    const double v = VarToExtended(t);
    if (!std::isfinite(v) || v < 0 || v > MaxDayHours)
        return std::nullopt;
    return v;
}

bool isTypedTime(const QString &text)
{
    if (isPlain(text))
        return readTime(text, false).isValid();
    const QString t = halfWidthNumberText(text).trimmed();
    return readTime(t, false).isValid();
}

QTime timeValue(const QString &text)
{
    if (isPlain(text))
        return readTime(text, true);
    const QString t = halfWidthNumberText(text).trimmed();
    return readTime(t, true);
}

QString detailRowPlace(DetailFamily family, int rowNumber)
{
    return QStringLiteral("%1の %2 行目").arg(detailListName(family)).arg(rowNumber);
}

QString hourFaultMessage(DetailFamily family, int rowNumber, const QString &title, const QString &value)
{
    return QStringLiteral("%1の%2「%3」は 0 から 24 までの数ではありません。")
        .arg(detailRowPlace(family, rowNumber), title, value);
}

QString hourSumFaultMessage(DetailFamily family, int rowNumber, double sum)
{
    return QStringLiteral("%1の就業・残業・深夜時間の合計（%2 時間）が 24 時間を超えています。")
        .arg(detailRowPlace(family, rowNumber), plainNumber(sum));
}

QString wholeHoursFaultMessage(DetailFamily family, int rowNumber, const QString &title, const QString &value)
{
    return QStringLiteral("%1の%2「%3」は整数の時間で入力して下さい（%4は時間単位で登録します）。")
        .arg(detailRowPlace(family, rowNumber), title, value, detailListName(family));
}

bool hoursFitFamily(DetailFamily family, double hours)
{
    return detailTable(family).rounding != HourRounding::WholeHalfToEven || hours == std::floor(hours);
}

QString detailRowFault(DetailFamily family, const QStringList &cells, int rowNumber)
{
    const DetailTable &t = detailTable(family);
    double sum = 0;
    for (int c = 0; c < t.columnCount(); ++c) {
        const DetailColumn &column = t.gridColumns.at(c);
        const QString cell = cells.value(c);
        if (column.kind == DetailColumnKind::Hours) {
            const std::optional<double> v = hourValue(cell);
            if (!v)
                return hourFaultMessage(family, rowNumber, column.title, cell);
            // A list stored in whole hours never rounds what was typed without a word.
            if (!hoursFitFamily(family, *v))
                return wholeHoursFaultMessage(family, rowNumber, column.title, cell);
            sum += *v;
        } else if (column.kind == DetailColumnKind::Time && !cell.trimmed().isEmpty()
                   && !timeValue(cell).isValid()) {
            return QStringLiteral("%1の%2「%3」は時刻ではありません。")
                .arg(detailRowPlace(family, rowNumber), column.title, cell);
        }
    }
    if (sum > MaxDayHours)
        return hourSumFaultMessage(family, rowNumber, sum);
    return QString();
}
