#pragma once
// The report calendar: which days of a project's construction period are working days, which have
// a report and which are still missing one. Days off are Sundays, national holidays, the office's
// own closed days (a setting: 年末年始, お盆 ...) and, when the setting says so, Saturdays.

#include <QDate>
#include <QMap>
#include <QSqlDatabase>
#include <QString>
#include <QVector>

class QSettings;

// The office's closed days, repeated every year, as month and day ranges ("12/29-1/3" runs over
// the new year).
struct ClosedRange {
    int fromMonth = 1, fromDay = 1, toMonth = 1, toDay = 1;
    bool contains(const QDate &d) const;
    bool operator==(const ClosedRange &) const = default;
};

struct CalendarSettings {
    bool saturdayOff = false;
    QVector<ClosedRange> closed = defaultClosedDays();

    // 年末年始 12/29-1/3 and お盆 8/13-8/16.
    static QVector<ClosedRange> defaultClosedDays();
    // The ranges as the settings window shows them: "12/29-1/3, 8/13-8/16" (a single day as "5/1").
    QString closedText() const;
    // Reads that form back (commas, blanks, 、 or line breaks between entries; full-width digits
    // taken). False, with the entry that could not be read in `bad`, when one is not a day or range.
    static bool parseClosed(const QString &text, QVector<ClosedRange> *ranges, QString *bad);

    static CalendarSettings load(QSettings &settings);
    void save(QSettings &settings) const;
};

enum class DayKind { Working, Sunday, Saturday, Holiday, Closed };

struct CalendarDay {
    QDate date;
    DayKind kind = DayKind::Working;
    QString holiday;   // the holiday's name for a national holiday
    int nikkeiId = 0;  // the day's report (the first one when there are several); 0 for none
    int reportCount = 0;
    bool inPeriod = true;  // within the project's construction period
    bool future = false;   // after today: a report can be missing only up to today
    bool missing() const { return kind == DayKind::Working && inPeriod && !future && reportCount == 0; }
};

// What kind of day `d` is under the settings.
DayKind dayKind(const QDate &d, const CalendarSettings &settings);

// The report days of a project in [from, to]: date -> (first report id, number of reports). Throws DbError.
struct DayReports {
    int firstId = 0;
    int count = 0;
};
QMap<QDate, DayReports> reportDays(const QSqlDatabase &db, const QString &projectNumber, const QDate &from,
                                   const QDate &to);

// Every day of a month with its kind and reports; days outside [periodStart, periodEnd] are marked
// so (an invalid end leaves the period open), and so are the days after `today`. Throws DbError.
QVector<CalendarDay> calendarMonth(const QSqlDatabase &db, const QString &projectNumber, int year, int month,
                                   const QDate &periodStart, const QDate &periodEnd,
                                   const CalendarSettings &settings, const QDate &today);

// Working days without a report from the period's start to its end or `today`, whichever comes
// first (an invalid end: to today). 0 for a period not begun. Throws DbError.
int missingReportDays(const QSqlDatabase &db, const QString &projectNumber, const QDate &periodStart,
                      const QDate &periodEnd, const QDate &today, const CalendarSettings &settings);

// The month's working days up to today without a report among `days`.
int missingDays(const QVector<CalendarDay> &days);

// "2026/05/07(木)": a date with its weekday, as the lists show it; empty for an invalid date.
QString dateWithWeekday(const QDate &d);
// "日" ... "土".
QString weekdayName(const QDate &d);

// A project's construction period (工期: start and end; either may be invalid). Throws DbError.
struct ProjectPeriod {
    QDate start, end;
};
ProjectPeriod projectPeriod(const QSqlDatabase &db, const QString &projectNumber);
