#include "labour_check/day_limit.h"

#include "common/number_text.h"

#include <cmath>

namespace {

// ASCII letters in one case, everything else as it is: the database's comparison of names.
QString foldAscii(const QString &s)
{
    QString out = s;
    for (QChar &c : out)
        if (c >= QLatin1Char('A') && c <= QLatin1Char('Z'))
            c = QChar(c.unicode() + ('a' - 'A'));
    return out;
}

}  // namespace

bool exceedsDayLimit(double dayTotal)
{
    // Hours carry a few decimals at most, but their sum in binary floating point can land a hair
    // beside the true value: 7.9 + 0.3 + 0.3 gives 8.500000000000002, which would count as 9.
    // The total is settled to millionths first, so a day of exactly 8.5 hours always counts as 8.
    const double settled = std::round(dayTotal * 1e6) / 1e6;
    return roundHalfEven(settled) > DayHourLimit;
}

double dayTotalNeverOverLimit()
{
    return double(DayHourLimit) + 0.5;
}

bool LabourWorker::sameAs(const LabourWorker &other) const
{
    return kind == other.kind && foldAscii(laborer) == foldAscii(other.laborer)
           && (kind == LabourKind::OwnCompany || foldAscii(vendor) == foldAscii(other.vendor));
}

QString LabourWorker::dayKey() const
{
    // The kind first; a vendor goes with its length, so no vendor and name can run into another
    // pair ("ab" and "c" against "a" and "bc"). Own-company workers have no vendor to compare.
    if (kind == LabourKind::OwnCompany)
        return QStringLiteral("o:") + foldAscii(laborer);
    const QString v = foldAscii(vendor);
    return QStringLiteral("s%1:").arg(v.size()) + v + foldAscii(laborer);
}

QString LabourWorker::caption() const
{
    return laborer
           + QStringLiteral("（%1）").arg(kind == LabourKind::OwnCompany ? QStringLiteral("自社") : vendor);
}

double WorkerDay::elsewhereHours() const
{
    double sum = 0;
    for (const DayBooking &b : elsewhere)
        sum += b.hours;
    return sum;
}

QString bookingsText(const std::vector<DayBooking> &bookings)
{
    QStringList parts;
    for (const DayBooking &b : bookings)
        parts << QStringLiteral("%1 %2時間").arg(b.project, formatHours(b.hours));
    return parts.join(QStringLiteral(", "));
}

QString otherWorkLine(const std::vector<DayBooking> &bookings)
{
    if (bookings.empty())
        return QString();
    return QStringLiteral("本日 他工事: ") + bookingsText(bookings);
}

QString overLimitLine(const WorkerDay &day)
{
    QStringList parts;
    parts << QStringLiteral("この日報 %1時間").arg(formatHours(day.reportHours));
    for (const DayBooking &b : day.elsewhere)
        parts << QStringLiteral("%1（日報ID %2）%3時間").arg(b.project).arg(b.reportId).arg(formatHours(b.hours));
    return QStringLiteral("%1　本日計 %2時間: %3")
        .arg(day.worker.caption(), formatHours(day.total()), parts.join(QStringLiteral(", ")));
}
