#pragma once
// What the attendance sheet reads from the labour tables: the people of a project who worked in
// a month (for the chooser's tree) and the hours of one day (for the sheet's cells).

#include <QDate>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>

// The two category names of the tree and of the sheet's blocks.
QString ownLabourCategory();            // "自社労務"
QString subcontractedLabourCategory();  // "外注労務"

// Own-company workers with labour rows of the project between `start` and `end` (both days
// included), each once, in ascending order. Throws DbError.
QStringList ownCompanyWorkers(const QSqlDatabase &db, const QString &project, const QDate &start,
                              const QDate &end);
// Subcontractors with labour rows in the same period, each once, in the order the grouped query
// gives them. Throws DbError.
QStringList subcontractors(const QSqlDatabase &db, const QString &project, const QDate &start,
                           const QDate &end);
// The workers of one subcontractor in the period, each once. Throws DbError.
QStringList subcontractorWorkers(const QSqlDatabase &db, const QString &project, const QDate &start,
                                 const QDate &end, const QString &vendor);

// The three kinds of name a block of the sheet may carry, one per filling pass.
enum class LabourRole {
    OwnCompanyWorker,     // own-company labour; the category block takes all of it
    Subcontractor,        // subcontracted labour by vendor; the category block takes all of it
    SubcontractedWorker,  // subcontracted labour by worker; the category block takes all of it
};

// Hours of one day, summed over the matching labour rows.
struct DayHours {
    double normal = 0;
    double over = 0;
    double lateNight = 0;
};

// The hours of the project on `day` for the block named `name` in the given role: all labour of
// the table when the name is that table's category, else the rows of that worker or vendor.
// Null sums count as 0. Throws DbError.
DayHours dayLabourHours(const QSqlDatabase &db, LabourRole role, const QString &project,
                        const QDate &day, const QString &name);

// True when `name` is the vendor of any subcontracted labour row (any project, any date).
// Throws DbError.
bool isSubcontractorName(const QSqlDatabase &db, const QString &name);
