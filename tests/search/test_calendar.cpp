// Japanese national holidays, the office's days off, and the missing-report count.

#include "search/japanese_holidays.h"
#include "search/report_calendar.h"

#include "reports/report_store.h"
#include "support/fixtures.h"

TEST(JapaneseHolidays, KnownYears)
{
    struct Case {
        QDate day;
        const char *name;  // "" for a day that is no holiday
    };
    const Case cases[] = {
        // 2019: the enthronement days and the in-between days they made, a substitute holiday.
        {QDate(2019, 4, 29), "昭和の日"},
        {QDate(2019, 4, 30), "国民の休日"},
        {QDate(2019, 5, 1), "天皇の即位の日"},
        {QDate(2019, 5, 2), "国民の休日"},
        {QDate(2019, 5, 6), "振替休日"},
        {QDate(2019, 10, 22), "即位礼正殿の儀の行われる日"},
        {QDate(2019, 12, 23), ""},
        {QDate(2018, 12, 23), "天皇誕生日"},
        {QDate(2018, 12, 24), "振替休日"},
        // 2020 and 2021: the Olympic moves; the usual days are working days.
        {QDate(2020, 7, 23), "海の日"},
        {QDate(2020, 7, 24), "スポーツの日"},
        {QDate(2020, 8, 10), "山の日"},
        {QDate(2020, 7, 20), ""},
        {QDate(2020, 8, 11), ""},
        {QDate(2020, 10, 12), ""},
        {QDate(2020, 2, 24), "振替休日"},
        {QDate(2021, 7, 22), "海の日"},
        {QDate(2021, 7, 23), "スポーツの日"},
        {QDate(2021, 8, 8), "山の日"},
        {QDate(2021, 8, 9), "振替休日"},
        {QDate(2022, 7, 18), "海の日"},
        // Monday holidays and fixed days.
        {QDate(2025, 1, 13), "成人の日"},
        {QDate(2025, 11, 24), "振替休日"},
        {QDate(2026, 1, 1), "元日"},
        {QDate(2026, 2, 11), "建国記念の日"},
        {QDate(2026, 2, 23), "天皇誕生日"},
        {QDate(2026, 5, 6), "振替休日"},  // 5/3 on a Sunday, 5/4 and 5/5 holidays already
        {QDate(2026, 7, 20), "海の日"},
        {QDate(2026, 8, 11), "山の日"},
        {QDate(2026, 9, 21), "敬老の日"},
        {QDate(2026, 9, 22), "国民の休日"},
        {QDate(2026, 10, 12), "スポーツの日"},
        // Equinoxes.
        {QDate(2026, 3, 20), "春分の日"},
        {QDate(2026, 9, 23), "秋分の日"},
        {QDate(2030, 3, 20), "春分の日"},
        {QDate(2030, 9, 23), "秋分の日"},
        {QDate(2024, 3, 20), "春分の日"},
        {QDate(2024, 9, 22), "秋分の日"},
        {QDate(2024, 9, 23), "振替休日"},
        {QDate(2026, 3, 19), ""},
        {QDate(2026, 6, 15), ""},
    };
    for (const Case &c : cases)
        EXPECT_EQ(japaneseHoliday(c.day), QString::fromUtf8(c.name)) << c.day.toString(Qt::ISODate).toStdString();
    EXPECT_EQ(vernalEquinoxDay(2026), 20);
    EXPECT_EQ(autumnalEquinoxDay(2030), 23);
    EXPECT_EQ(autumnalEquinoxDay(2012), 22);
}

TEST(CalendarSettings, ClosedDaysReadAndWritten)
{
    QVector<ClosedRange> ranges;
    QString bad;
    ASSERT_TRUE(CalendarSettings::parseClosed(QStringLiteral("12/29-1/3、 ８/１３～８/１６\n5/1"), &ranges, &bad));
    ASSERT_EQ(ranges.size(), 3);
    EXPECT_TRUE(ranges[0].contains(QDate(2026, 1, 2)));
    EXPECT_TRUE(ranges[0].contains(QDate(2025, 12, 31)));
    EXPECT_FALSE(ranges[0].contains(QDate(2026, 1, 4)));
    EXPECT_TRUE(ranges[1].contains(QDate(2026, 8, 14)));
    CalendarSettings s;
    s.closed = ranges;
    EXPECT_EQ(s.closedText(), QStringLiteral("12/29-1/3, 8/13-8/16, 5/1"));
    EXPECT_FALSE(CalendarSettings::parseClosed(QStringLiteral("12/29-1/3, 13/1"), &ranges, &bad));
    EXPECT_EQ(bad, QStringLiteral("13/1"));
}

TEST(ReportCalendar, MissingDaysInAMonthWithHolidays)
{
    TempDatabase t;
    addProject(t, QStringLiteral("K1"));
    // May 2026: Sundays 3, 10, 17, 24, 31; holidays 4, 5 and 6 (substitute).
    for (int day : {1, 4, 7, 8})
        NikkeiInsert(t.db(), firstReport(QStringLiteral("K1"), QDate(2026, 5, day)));
    NikkeiInsert(t.db(), firstReport(QStringLiteral("K1"), QDate(2026, 5, 8)));  // two on one day
    CalendarSettings s;
    const QVector<CalendarDay> days = calendarMonth(t.db(), QStringLiteral("K1"), 2026, 5, QDate(2026, 4, 1),
                                                    QDate(2026, 12, 31), s, QDate(2026, 12, 31));
    ASSERT_EQ(days.size(), 31);
    EXPECT_EQ(days[3].kind, DayKind::Holiday);
    EXPECT_EQ(days[3].reportCount, 1);  // a report on a holiday is shown, never missing
    EXPECT_EQ(days[5].holiday, QStringLiteral("振替休日"));
    EXPECT_EQ(days[7].reportCount, 2);
    EXPECT_EQ(days[2].kind, DayKind::Sunday);
    // 31 days, 5 Sundays, 3 holidays: 23 working days, 3 of them with reports.
    EXPECT_EQ(missingDays(days), 20);
    s.saturdayOff = true;
    EXPECT_EQ(missingDays(calendarMonth(t.db(), QStringLiteral("K1"), 2026, 5, QDate(2026, 4, 1), QDate(), s,
                                        QDate(2026, 12, 31))),
              15);
    s.saturdayOff = false;
    s.closed = {{5, 1, 5, 1}};
    EXPECT_EQ(missingDays(calendarMonth(t.db(), QStringLiteral("K1"), 2026, 5, QDate(2026, 4, 1), QDate(), s,
                                        QDate(2026, 12, 31))),
              20);
    s.closed = {{5, 11, 5, 12}};
    // Outside the period (ends 5/20) nothing is missing.
    EXPECT_EQ(missingDays(calendarMonth(t.db(), QStringLiteral("K1"), 2026, 5, QDate(2026, 4, 1),
                                        QDate(2026, 5, 20), s, QDate(2026, 12, 31))),
              9);

    // Up to today (5/15) within the period: 15 days, 2 Sundays, 3 holidays; reports on 1, 7, 8.
    s = CalendarSettings();
    EXPECT_EQ(missingReportDays(t.db(), QStringLiteral("K1"), QDate(2026, 5, 1), QDate(2026, 12, 31),
                                QDate(2026, 5, 15), s),
              7);
    // A period that ended: counted to its end; one not begun: none.
    EXPECT_EQ(missingReportDays(t.db(), QStringLiteral("K1"), QDate(2026, 5, 1), QDate(2026, 5, 2),
                                QDate(2026, 6, 1), s),
              1);
    EXPECT_EQ(missingReportDays(t.db(), QStringLiteral("K1"), QDate(2026, 7, 1), QDate(), QDate(2026, 6, 1), s),
              0);
}
