#include "search/report_calendar.h"

#include "search/japanese_holidays.h"
#include "search/search_text.h"

#include "db/db.h"

#include <QRegularExpression>
#include <QSettings>
#include <QSqlQuery>

bool ClosedRange::contains(const QDate &d) const
{
    const int key = d.month() * 100 + d.day();
    const int from = fromMonth * 100 + fromDay;
    const int to = toMonth * 100 + toDay;
    return from <= to ? key >= from && key <= to : key >= from || key <= to;
}

QVector<ClosedRange> CalendarSettings::defaultClosedDays()
{
    return {{12, 29, 1, 3}, {8, 13, 8, 16}};
}

QString CalendarSettings::closedText() const
{
    QStringList parts;
    for (const ClosedRange &r : closed) {
        const QString from = QStringLiteral("%1/%2").arg(r.fromMonth).arg(r.fromDay);
        if (r.fromMonth == r.toMonth && r.fromDay == r.toDay)
            parts << from;
        else
            parts << from + QStringLiteral("-%1/%2").arg(r.toMonth).arg(r.toDay);
    }
    return parts.join(QStringLiteral(", "));
}

bool CalendarSettings::parseClosed(const QString &text, QVector<ClosedRange> *ranges, QString *bad)
{
    ranges->clear();
    static const QRegularExpression separators(QStringLiteral("[,、，\\s]+"));
    static const QRegularExpression entry(
        QStringLiteral("^(\\d{1,2})/(\\d{1,2})(?:[-~〜](\\d{1,2})/(\\d{1,2}))?$"));
    // Full-width digits and signs as ASCII; "～" folds to "~".
    const QString folded = foldForSearch(text);
    for (const QString &part : folded.split(separators, Qt::SkipEmptyParts)) {
        const QRegularExpressionMatch m = entry.match(part);
        ClosedRange r;
        bool ok = m.hasMatch();
        if (ok) {
            r.fromMonth = m.captured(1).toInt();
            r.fromDay = m.captured(2).toInt();
            r.toMonth = m.captured(3).isEmpty() ? r.fromMonth : m.captured(3).toInt();
            r.toDay = m.captured(4).isEmpty() ? r.fromDay : m.captured(4).toInt();
            // Checked against a leap year, so 2/29 is a day.
            ok = QDate(2024, r.fromMonth, r.fromDay).isValid() && QDate(2024, r.toMonth, r.toDay).isValid();
        }
        if (!ok) {
            if (bad)
                *bad = part;
            ranges->clear();
            return false;
        }
        ranges->push_back(r);
    }
    return true;
}

CalendarSettings CalendarSettings::load(QSettings &settings)
{
    CalendarSettings s;
    s.saturdayOff = settings.value(QStringLiteral("calendar/saturdayOff"), false).toBool();
    if (settings.contains(QStringLiteral("calendar/closedDays"))) {
        QVector<ClosedRange> ranges;
        if (parseClosed(settings.value(QStringLiteral("calendar/closedDays")).toString(), &ranges, nullptr))
            s.closed = ranges;
    }
    return s;
}

void CalendarSettings::save(QSettings &settings) const
{
    settings.setValue(QStringLiteral("calendar/saturdayOff"), saturdayOff);
    settings.setValue(QStringLiteral("calendar/closedDays"), closedText());
    settings.sync();
}

DayKind dayKind(const QDate &d, const CalendarSettings &settings)
{
    if (d.dayOfWeek() == Qt::Sunday)
        return DayKind::Sunday;
    if (!japaneseHoliday(d).isEmpty())
        return DayKind::Holiday;
    for (const ClosedRange &r : settings.closed)
        if (r.contains(d))
            return DayKind::Closed;
    if (d.dayOfWeek() == Qt::Saturday && settings.saturdayOff)
        return DayKind::Saturday;
    return DayKind::Working;
}

QMap<QDate, DayReports> reportDays(const QSqlDatabase &db, const QString &projectNumber, const QDate &from,
                                   const QDate &to)
{
    QSqlQuery q =
        runQuery(db,
                 QStringLiteral("SELECT WorkingDate, min(NikkeiID), count(*) FROM T_ConstructionSitelog"
                                " WHERE ExecutionManagementNumber = ? AND WorkingDate >= ? AND WorkingDate <= ?"
                                " GROUP BY WorkingDate"),
                 {projectNumber, from, to});
    QMap<QDate, DayReports> days;
    while (q.next())
        days.insert(readDate(q.value(0)), {q.value(1).toInt(), q.value(2).toInt()});
    return days;
}

QVector<CalendarDay> calendarMonth(const QSqlDatabase &db, const QString &projectNumber, int year, int month,
                                   const QDate &periodStart, const QDate &periodEnd,
                                   const CalendarSettings &settings, const QDate &today)
{
    const QDate first(year, month, 1);
    const QDate last = first.addMonths(1).addDays(-1);
    const QMap<QDate, DayReports> reports = reportDays(db, projectNumber, first, last);
    QVector<CalendarDay> days;
    for (QDate d = first; d <= last; d = d.addDays(1)) {
        CalendarDay day;
        day.date = d;
        day.kind = dayKind(d, settings);
        day.holiday = japaneseHoliday(d);
        const DayReports r = reports.value(d);
        day.nikkeiId = r.firstId;
        day.reportCount = r.count;
        day.inPeriod = (!periodStart.isValid() || d >= periodStart) && (!periodEnd.isValid() || d <= periodEnd);
        day.future = d > today;
        days << day;
    }
    return days;
}

int missingReportDays(const QSqlDatabase &db, const QString &projectNumber, const QDate &periodStart,
                      const QDate &periodEnd, const QDate &today, const CalendarSettings &settings)
{
    if (!periodStart.isValid())
        return 0;
    const QDate last = periodEnd.isValid() && periodEnd < today ? periodEnd : today;
    if (last < periodStart)
        return 0;
    const QMap<QDate, DayReports> reports = reportDays(db, projectNumber, periodStart, last);
    int missing = 0;
    for (QDate d = periodStart; d <= last; d = d.addDays(1))
        if (!reports.contains(d) && dayKind(d, settings) == DayKind::Working)
            ++missing;
    return missing;
}

int missingDays(const QVector<CalendarDay> &days)
{
    int n = 0;
    for (const CalendarDay &d : days)
        n += d.missing() ? 1 : 0;
    return n;
}

QString weekdayName(const QDate &d)
{
    static const QString names[] = {QStringLiteral("月"), QStringLiteral("火"), QStringLiteral("水"),
                                    QStringLiteral("木"), QStringLiteral("金"), QStringLiteral("土"),
                                    QStringLiteral("日")};
    return d.isValid() ? names[d.dayOfWeek() - 1] : QString();
}

QString dateWithWeekday(const QDate &d)
{
    if (!d.isValid())
        return QString();
    return d.toString(QStringLiteral("yyyy/MM/dd")) + QLatin1Char('(') + weekdayName(d) + QLatin1Char(')');
}

ProjectPeriod projectPeriod(const QSqlDatabase &db, const QString &projectNumber)
{
    QSqlQuery q = runQuery(db,
                           QStringLiteral("SELECT Start, \"End\" FROM T_ConstructionInformation"
                                          " WHERE ExecutionManagementNumber = ?"),
                           {projectNumber});
    if (!q.next())
        return {};
    return {readDate(q.value(0)), readDate(q.value(1))};
}
