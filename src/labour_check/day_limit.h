#pragma once
// The day limit of regular hours, shared by the labour duplicate check (which lists the days a
// worker was booked beyond it) and the warning while a report is entered (which names the same
// days before they are saved). Both decide with the routines here, so a day the check lists is
// exactly a day the warning names.
//
// The rule: a worker's regular hours (NormalTime) of one day are added up over every project and
// report; a total that, taken as a whole number (halves going to the even neighbour: 8.5 counts
// as 8, 9.5 as 10), is above 8 is over the limit. Own-company workers are told apart by name,
// subcontracted workers by vendor and name; the two kinds are never added together. Names compare
// as the database compares them: ASCII letters ignoring case, everything else exactly. Overtime and
// late-night hours never count.

#include <QDate>
#include <QHash>
#include <QString>
#include <vector>

// A day total that counts as more than this many hours is over the limit.
constexpr long long DayHourLimit = 8;

// True when a day total counts as more than the limit (8.5 counts as 8, 8.6 as 9).
bool exceedsDayLimit(double dayTotal);

// The largest day total that is never over the limit (8.5): a query may leave out every group at
// or below it and let exceedsDayLimit decide on the rest.
double dayTotalNeverOverLimit();

enum class LabourKind { OwnCompany, Subcontracted };

// A worker as the day totals tell workers apart.
struct LabourWorker {
    LabourKind kind = LabourKind::OwnCompany;
    QString vendor;  // subcontracted labour only; empty for own-company labour
    QString laborer;

    // Whether both are the same worker for the day total (kind, vendor and name; ASCII letters
    // ignoring case as the database compares).
    bool sameAs(const LabourWorker &other) const;
    // A text two workers share exactly when sameAs holds for them: rows are grouped by it in a
    // hash, once each, instead of comparing every row with every other.
    QString dayKey() const;
    // "山田太郎（自社）", "佐藤（田中組）".
    QString caption() const;
};

// Hours of a worker booked in one stored report.
struct DayBooking {
    QString project;   // ExecutionManagementNumber
    int reportId = 0;  // NikkeiID
    double hours = 0;  // the report's regular hours of the worker

    bool operator==(const DayBooking &) const = default;
};

// A worker's day as it will stand once the report being entered is saved: the report's own rows
// (what is on screen, replacing what is stored of it) and the stored rows of every other report.
struct WorkerDay {
    LabourWorker worker;
    double reportHours = 0;             // the rows of the report being entered
    std::vector<DayBooking> elsewhere;  // other reports of the day, any project
    double elsewhereHours() const;
    double total() const { return reportHours + elsewhereHours(); }
    bool overLimit() const { return exceedsDayLimit(total()); }
};

// A labour row of the report being entered, its hours as they will be stored.
struct ReportLabourRow {
    LabourWorker worker;
    double hours = 0;
};

// The report's rows gathered per worker (in the order each worker first appears), each with its
// other bookings of the day as `elsewhere` gives them.
template <typename Elsewhere>
std::vector<WorkerDay> gatherWorkerDays(const std::vector<ReportLabourRow> &rows, Elsewhere &&elsewhere)
{
    std::vector<WorkerDay> days;
    QHash<QString, size_t> at;  // a worker's dayKey: its place in `days`
    for (const ReportLabourRow &row : rows) {
        // A row without a name (pasted) is a worker too: the duplicate check totals the empty name.
        const QString key = row.worker.dayKey();
        auto it = at.constFind(key);
        if (it == at.cend()) {
            it = at.insert(key, days.size());
            days.push_back({row.worker, 0, {}});
        }
        days[*it].reportHours += row.hours;
    }
    for (WorkerDay &d : days)
        d.elsewhere = elsewhere(d.worker);
    return days;
}

// "K2026-0101 4.00時間, K2026-0102 2.00時間": the other bookings of a day.
QString bookingsText(const std::vector<DayBooking> &bookings);
// "本日 他工事: K2026-0101 4.00時間, …", or empty when there are none.
QString otherWorkLine(const std::vector<DayBooking> &bookings);
// One line of the save question about a worker over the limit: name, the day's total, this
// report's hours and the other reports with their hours.
QString overLimitLine(const WorkerDay &day);
