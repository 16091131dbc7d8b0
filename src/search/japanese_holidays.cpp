#include "search/japanese_holidays.h"

namespace {

// The n-th Monday of a month.
int nthMonday(int year, int month, int n)
{
    const int firstDow = QDate(year, month, 1).dayOfWeek();  // 1 = Monday
    const int firstMonday = 1 + (8 - firstDow) % 7;
    return firstMonday + 7 * (n - 1);
}

bool is(const QDate &d, int month, int day)
{
    return d.month() == month && d.day() == day;
}

// The holidays the calendar itself defines, without substitute and in-between days.
QString namedHoliday(const QDate &d)
{
    const int y = d.year();
    const int m = d.month();
    if (y < 1949)
        return QString();

    // Days that special laws moved or added for one year.
    if (y == 2019) {
        if (is(d, 5, 1))
            return QStringLiteral("天皇の即位の日");
        if (is(d, 10, 22))
            return QStringLiteral("即位礼正殿の儀の行われる日");
    }
    if (y == 1959 && is(d, 4, 10))
        return QStringLiteral("皇太子明仁親王の結婚の儀");
    if (y == 1989 && is(d, 2, 24))
        return QStringLiteral("昭和天皇の大喪の礼");
    if (y == 1990 && is(d, 11, 12))
        return QStringLiteral("即位礼正殿の儀");
    if (y == 1993 && is(d, 6, 9))
        return QStringLiteral("皇太子徳仁親王の結婚の儀");
    // The Olympic years: 海の日, スポーツの日 and 山の日 moved around the games.
    if (y == 2020 || y == 2021) {
        const bool y20 = y == 2020;
        if (is(d, 7, y20 ? 23 : 22))
            return QStringLiteral("海の日");
        if (is(d, 7, y20 ? 24 : 23))
            return QStringLiteral("スポーツの日");
        if (is(d, 8, y20 ? 10 : 8))
            return QStringLiteral("山の日");
    }

    if (is(d, 1, 1))
        return QStringLiteral("元日");
    if (m == 1) {
        if (y >= 2000 ? d.day() == nthMonday(y, 1, 2) : d.day() == 15)
            return QStringLiteral("成人の日");
    }
    if (is(d, 2, 11) && y >= 1967)
        return QStringLiteral("建国記念の日");
    if (is(d, 2, 23) && y >= 2020)
        return QStringLiteral("天皇誕生日");
    if (m == 3 && d.day() == vernalEquinoxDay(y))
        return QStringLiteral("春分の日");
    if (is(d, 4, 29))
        return y >= 2007   ? QStringLiteral("昭和の日")
               : y >= 1989 ? QStringLiteral("みどりの日")
                           : QStringLiteral("天皇誕生日");
    if (is(d, 5, 3))
        return QStringLiteral("憲法記念日");
    if (is(d, 5, 4) && y >= 2007)
        return QStringLiteral("みどりの日");
    if (is(d, 5, 5))
        return QStringLiteral("こどもの日");
    if (m == 7 && y >= 1996 && y != 2020 && y != 2021) {
        if (y >= 2003 ? d.day() == nthMonday(y, 7, 3) : d.day() == 20)
            return QStringLiteral("海の日");
    }
    if (is(d, 8, 11) && y >= 2016 && y != 2020 && y != 2021)
        return QStringLiteral("山の日");
    if (m == 9 && y >= 1966) {
        if (y >= 2003 ? d.day() == nthMonday(y, 9, 3) : d.day() == 15)
            return QStringLiteral("敬老の日");
    }
    if (m == 9 && d.day() == autumnalEquinoxDay(y))
        return QStringLiteral("秋分の日");
    if (m == 10 && y >= 1966 && y != 2020 && y != 2021) {
        const QString name = y >= 2020 ? QStringLiteral("スポーツの日") : QStringLiteral("体育の日");
        if (y >= 2000 ? d.day() == nthMonday(y, 10, 2) : d.day() == 10)
            return name;
    }
    if (is(d, 11, 3))
        return QStringLiteral("文化の日");
    if (is(d, 11, 23))
        return QStringLiteral("勤労感謝の日");
    if (is(d, 12, 23) && y >= 1989 && y <= 2018)
        return QStringLiteral("天皇誕生日");
    return QString();
}

}  // namespace

// Day = int(base + 0.242194 × (year − 1980) − int((year − reference) / 4)), the constants
// fitted to the astronomical equinoxes (1900-1979 and 1980-2099).
static int equinoxDay(int year, double base1900, double base1980)
{
    const bool early = year <= 1979;
    const int leap = (year - (early ? 1983 : 1980)) / 4;  // C++ truncates toward zero, as the formula wants
    return int((early ? base1900 : base1980) + 0.242194 * (year - 1980) - leap);
}

int vernalEquinoxDay(int year)
{
    return equinoxDay(year, 20.8357, 20.8431);
}

int autumnalEquinoxDay(int year)
{
    return equinoxDay(year, 23.2588, 23.2488);
}

QString japaneseHoliday(const QDate &day)
{
    if (!day.isValid() || day.year() < 1949)
        return QString();
    const QString named = namedHoliday(day);
    if (!named.isEmpty())
        return named;
    // 振替休日 (from 1973-04-12): a holiday on a Sunday moves to the next day that is no holiday;
    // from 2007 across several holidays in a row, before only to the Monday.
    if (day >= QDate(1973, 4, 12)) {
        QDate back = day.addDays(-1);
        while (!namedHoliday(back).isEmpty()) {
            if (back.dayOfWeek() == Qt::Sunday)
                return QStringLiteral("振替休日");
            if (day.year() < 2007)
                break;
            back = back.addDays(-1);
        }
    }
    // 国民の休日 (from 1988): a day between two holidays that is no Sunday.
    if (day >= QDate(1988, 5, 4) && day.dayOfWeek() != Qt::Sunday && !namedHoliday(day.addDays(-1)).isEmpty()
        && !namedHoliday(day.addDays(1)).isEmpty())
        return QStringLiteral("国民の休日");
    return QString();
}
