#include "common/era_date.h"

#include <memory>
#include <unicode/calendar.h>
#include <unicode/smpdtfmt.h>
#include <unicode/timezone.h>

// The era name and the weekday come from ICU's Japanese calendar, which knows every era change;
// the numbers are written plainly ("令和1年", not "元年"), as the printed reports always showed them.

namespace {

QString toQString(const icu::UnicodeString &s)
{
    return QString(reinterpret_cast<const QChar *>(s.getBuffer()), s.length());
}

QString formatField(const char16_t *pattern, icu::Calendar &cal, const icu::Locale &locale)
{
    UErrorCode status = U_ZERO_ERROR;
    icu::SimpleDateFormat format(icu::UnicodeString(pattern), locale, status);
    if (U_FAILURE(status))
        return QString();
    icu::UnicodeString out;
    icu::FieldPosition pos;
    format.format(cal, out, pos);
    return toQString(out);
}

} // namespace

QString japaneseEraDate(const QDate &date)
{
    if (!date.isValid())
        return QString();
    UErrorCode status = U_ZERO_ERROR;
    const icu::Locale locale("ja_JP@calendar=japanese");
    // The day is taken at midnight UTC, in a calendar on UTC, so no local zone can shift it.
    std::unique_ptr<icu::Calendar> cal(
        icu::Calendar::createInstance(icu::TimeZone::createTimeZone("GMT"), locale, status));
    if (U_FAILURE(status) || !cal)
        return QString();
    constexpr qint64 unixEpochJulianDay = 2440588;
    const double millis = double(date.toJulianDay() - unixEpochJulianDay) * 86400000.0;
    cal->setTime(millis, status);
    const int year = cal->get(UCAL_YEAR, status);
    const int month = cal->get(UCAL_MONTH, status) + 1;
    const int day = cal->get(UCAL_DATE, status);
    if (U_FAILURE(status))
        return QString();
    return QStringLiteral("%1%2年 %3月 %4日(%5)")
        .arg(formatField(u"G", *cal, locale))
        .arg(year)
        .arg(month)
        .arg(day)
        .arg(formatField(u"E", *cal, locale));
}
