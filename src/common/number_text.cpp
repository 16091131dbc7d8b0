/*
 * Reads numbers out of cell text and writes numbers for display. VarToExtended picks out the
 * leading run of number characters, drops commas and hands the result to readDecimal, which checks
 * the strict decimal form before strtod converts it; any failure gives 0. roundHalfEven rounds to
 * a whole number. formatHours rounds to two decimals on the 15-digit decimal form and groups
 * thousands. plainNumber writes up to 15 significant digits.
 */
#include "common/number_text.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>

namespace {

bool isDigit(QChar c) { return c >= u'0' && c <= u'9'; }
bool isExponent(QChar c) { return c == u'E' || c == u'e'; }
bool isSign(QChar c) { return c == u'+' || c == u'-'; }

// Strict decimal form: optional sign, digits with an optional full stop (at least one digit),
// optional exponent with at least one digit. Anything else is unreadable.
bool readDecimal(const QString &s, double &out)
{
    qsizetype i = 0;
    const qsizetype n = s.size();
    if (i < n && isSign(s.at(i)))
        ++i;
    int digits = 0;
    while (i < n && isDigit(s.at(i))) { ++i; ++digits; }
    if (i < n && s.at(i) == u'.') {
        ++i;
        while (i < n && isDigit(s.at(i))) { ++i; ++digits; }
    }
    if (digits == 0)
        return false;
    if (i < n && isExponent(s.at(i))) {
        ++i;
        if (i < n && isSign(s.at(i)))
            ++i;
        int expDigits = 0;
        while (i < n && isDigit(s.at(i))) { ++i; ++expDigits; }
        if (expDigits == 0)
            return false;
    }
    if (i != n)
        return false;
    // After the check above, the text holds only ASCII digits, signs, a full stop and E, so the
    // Latin-1 bytes match it exactly. No end pointer is needed because the whole text is known to
    // be a number.
    const QByteArray latin = s.toLatin1();
    errno = 0;
    const double v = std::strtod(latin.constData(), nullptr);
    // Overflow such as "1e999" gives ERANGE with an infinite result and is refused, so the caller
    // returns 0. Underflow also sets ERANGE, but its tiny result is kept.
    if (errno == ERANGE && std::isinf(v))
        return false;
    out = v;
    return true;
}

} // namespace

double VarToExtended(const QString &text)
{
    qsizetype start = 0;
    // Spaces, tabs and other control characters (code 32 and below) are skipped; a text made only
    // of them reads as 0.
    while (start < text.size() && text.at(start).unicode() <= 32)
        ++start;
    if (start == text.size())
        return 0;
    const QChar first = text.at(start);
    // A number must start with a sign or a digit, so ".5" and "abc" both read as 0.
    if (!isSign(first) && !isDigit(first))
        return 0;

    // Scan the characters a number can hold and stop where the number plainly ends.
    bool sawStop = false, sawExponent = false, sawComma = false;
    qsizetype p = start + 1;
    for (; p < text.size(); ++p) {
        const QChar c = text.at(p);
        if (isExponent(c)) {
            if (sawExponent)
                break;
            sawExponent = true;
        } else if (c == u'.') {
            if (sawStop && sawExponent)
                break;
            sawStop = true;
        } else if (isSign(c)) {
            // A sign inside the number is taken only right after E, as in "1e-3"; anywhere else it
            // ends the number, so "3-4" reads as 3.
            if (!isExponent(text.at(p - 1)))
                break;
        } else if (c == u',') {
            sawComma = true;
        } else if (!isDigit(c)) {
            break;
        }
    }
    // Trace "1,234.5h": the scan stops at h, giving "1,234.5"; the commas are removed and
    // readDecimal reads 1234.5. Commas are removed wherever they stand, so "1,2" reads as 12.
    QString number = text.mid(start, p - start);
    if (sawComma)
        number.remove(u',');
    if (number == u"+" || number == u"-")
        return 0;
    double v = 0;
    return readDecimal(number, v) ? v : 0;
}

long long roundHalfEven(double v)
{
    if (!std::isfinite(v))
        return 0;
    const double lower = std::floor(v);
    const double diff = v - lower;
    double r = lower;
    // A tie goes up only from an odd floor. 9.5 has floor 9 and fmod 1, giving 10. -2.5 has floor
    // -3 and fmod -1, giving -2. 8.5 stays 8.
    if (diff > 0.5 || (diff == 0.5 && std::fmod(lower, 2.0) != 0))
        r = lower + 1;
    return static_cast<long long>(r);
}

QString formatHours(double v)
{
    if (!std::isfinite(v))
        return QString::number(v);
    // Round on the value's 15 significant decimal digits, halves away from zero, as the entry
    // boxes show it: 1.005 shows "1.01", not the "1.00" its binary neighbour would give.
    const QString sci = QString::number(std::fabs(v), 'e', 14);  // d.dddddddddddddde±x
    // Takes the mantissa digits without the point. For 1234.5, sci is "1.23450000000000e+03",
    // digits "123450000000000" and exponent 3, so keep is 6 and kept is "123450".
    QString digits = sci.left(1) + sci.mid(2, 14);
    const int exponent = sci.mid(sci.indexOf(u'e') + 1).toInt();
    const int keep = exponent + 1 + 2;  // digits that stay: the whole part and two decimals
    QString kept;
    if (keep > 0) {
        kept = digits.left(keep).leftJustified(keep, u'0');
        // Rounds half up on the first dropped digit, carrying through nines. For 99.995, kept is
        // "9999" and the next digit is 5, so the carry turns it into "0000" and a prepended 1,
        // giving "100.00".
        if (keep < digits.size() && digits.at(keep) >= u'5') {
            int i = keep - 1;
            while (i >= 0 && kept.at(i) == u'9')
                kept[i--] = u'0';
            if (i >= 0)
                kept[i] = QChar(kept.at(i).unicode() + 1);
            else
                kept.prepend(u'1');
        }
    } else if (keep == 0 && digits.at(0) >= u'5') {
        // keep is 0 for values from 0.001 up to but not including 0.01. Here 0.005 rounds up to
        // one hundredth while 0.004 leaves kept empty. Smaller values have keep below 0 and show
        // as "0.00".
        kept = QStringLiteral("1");
    }
    // Pads to at least three digits so there is always a whole part: "1" becomes "001", which
    // reads as 0.01.
    kept = kept.rightJustified(3, u'0');
    QString whole = kept.left(kept.size() - 2);
    const QString decimals = kept.right(2);
    for (qsizetype i = whole.size() - 3; i > 0; i -= 3)
        whole.insert(i, u',');
    // The minus sign shows only when a non-zero digit remains, so -0.001 gives "0.00" rather than
    // "-0.00".
    const bool negative = v < 0 && std::any_of(kept.cbegin(), kept.cend(), [](QChar c) { return c != u'0'; });
    return (negative ? QStringLiteral("-") : QString()) + whole + u'.' + decimals;
}

QString plainNumber(double v)
{
    if (v == 0)
        return QStringLiteral("0");  // also for -0
    return QString::number(v, 'g', 15);
}
