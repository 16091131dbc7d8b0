#pragma once
// What the two summaries read from the database: the work-type quantity list of one project up to
// a closing date, and the own-company labour hours of all projects over a period. The routines
// return plain values; summary_table.h turns them into the rows the windows show and print.
//
// Text comparisons and groupings follow the database's collation (ASCII letter case ignored), so
// two spellings that differ only in case count as one work type, vendor, worker or project.

#include <QDate>
#include <QSqlDatabase>
#include <QString>
#include <functional>
#include <optional>
#include <vector>

// Regular, overtime and late-night hours of labour rows added up (missing sums are 0).
struct LabourHours {
    double normal = 0;
    double over = 0;
    double shinya = 0;

    double total() const { return normal + over + shinya; }
    LabourHours &operator+=(const LabourHours &h)
    {
        normal += h.normal;
        over += h.over;
        shinya += h.shinya;
        return *this;
    }
    bool operator==(const LabourHours &) const = default;
};

// Progress of a long read: `step` of `steps` done. Returning false cancels the read, which then
// gives nothing.
using SummaryProgress = std::function<bool(int step, int steps)>;

// ---- Work-type quantity list ----------------------------------------------------------------

struct NamedHours {
    QString name;
    LabourHours hours;
    bool operator==(const NamedHours &) const = default;
};

struct VendorHours {
    QString vendor;
    LabourHours hours;
    std::vector<NamedHours> laborTypes;  // the vendor's labour types, ascending
    bool laborTypesFailed = false;       // reading them failed; the vendor is listed without them
};

// One work type (工種, 種別, 細別) of the project with the labour spent on it up to the closing date
// and the quantity reported for it on any date.
struct WorkTypeBlock {
    QString kousyu, syubetu, saibetu;
    LabourHours own;                       // own-company labour
    std::vector<NamedHours> ownTypes;      // per labour type, ascending
    bool ownTypesFailed = false;           // reading the labour types failed
    LabourHours outsourcing;               // subcontracted labour
    std::vector<VendorHours> vendors;      // per vendor, ascending
    bool vendorsFailed = false;            // reading the vendors failed
    double quantity = 0;                   // Suryou of every report of the work type, whatever its date
    QString unit;                          // Tani of the work type's first report
};

struct WorkTypeList {
    std::vector<WorkTypeBlock> blocks;  // in ascending order of the three texts
    // A work type whose reports cannot be found again by its texts (one of them is missing
    // (null) rather than empty) ends the list: it and the work types after it are not listed.
    bool stoppedAtMissingWorkType = false;
};

// The work types of project `projectNumber` used on reports dated up to `closingDate` (inclusive).
// Throws DbError when the work types, the hour totals or the quantities cannot be read; a failure
// in the labour-type and vendor lists is recorded in the blocks instead.
WorkTypeList readWorkTypeList(const QSqlDatabase &db, const QString &projectNumber,
                              const QDate &closingDate);

// ---- Own-company labour hours ---------------------------------------------------------------

// A project with reports in the period, with its own-company labour per worker.
struct ProjectLabour {
    QString number;
    QString title;                      // ConstructionSubject ("" when the project is not registered)
    bool hasReports = true;             // false: its reports cannot be found again (number missing)
    std::vector<NamedHours> workers;    // per worker, in ascending name order
    LabourHours total;                  // all its own-company labour in the period
};

// Every project with a report dated in `start`..`end` (both days included), in ascending project
// number. Labour counts through its report's date. Reading ends after the first project whose
// reports cannot be found again (hasReports false). Nothing when cancelled. Throws DbError.
std::optional<std::vector<ProjectLabour>> readLabourByProject(const QSqlDatabase &db, const QDate &start,
                                                              const QDate &end,
                                                              const SummaryProgress &progress = {});

// One worker's own-company labour in the period.
struct PersonLabour {
    QString name;
    // Per project of the period in ascending project number, the projects where the worker has
    // labour rows in the period: title and hours.
    std::vector<NamedHours> projects;
    LabourHours total;  // all the worker's labour in the period, in any project
};

struct LabourByPerson {
    bool anyProject = false;            // some report is dated in the period
    std::vector<PersonLabour> workers;  // ascending name
};

// Every worker with labour rows in a project that has reports in the period (the rows themselves
// of any date), with the labour dated in the period. Nothing when cancelled. Throws DbError.
std::optional<LabourByPerson> readLabourByPerson(const QSqlDatabase &db, const QDate &start, const QDate &end,
                                                 const SummaryProgress &progress = {});
