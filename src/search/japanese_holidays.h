#pragma once
// Japan's national holidays (国民の祝日) as the law defines them, computed for any year from 1949:
// fixed days, Monday holidays (the second or third Monday of a month), the spring and autumn
// equinox days, the substitute holiday (振替休日: the next day that is no holiday after a holiday
// falling on a Sunday), the in-between holiday (国民の休日: a weekday between two holidays), and
// the days of past years that special laws moved or added (the 2019 enthronement days, the
// Olympic years 2020 and 2021) as exceptions.

#include <QDate>
#include <QString>

// The holiday's name ("元日", "振替休日", "国民の休日" ...), or an empty text for a day that is none.
QString japaneseHoliday(const QDate &day);

// The equinox day of March / September of `year` (the usual formula, valid 1900-2099).
int vernalEquinoxDay(int year);
int autumnalEquinoxDay(int year);
