#pragma once
// What the attendance sheet reads from the labour tables: the people of a project who worked in
// a month (for the chooser's tree) and the hours of its days (for the sheet's cells), each with a
// fixed number of statements however many people, days and blocks there are.

#include <QDate>
#include <QHash>
#include <QList>
#include <QPair>
#include <QSet>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <vector>

// The two category names of the tree and of the sheet's blocks.
QString ownLabourCategory();            // "自社労務"
QString subcontractedLabourCategory();  // "外注労務"
// What the tree and the sheet call a subcontractor or a worker whose name was left blank in the
// labour rows (empty or null): a group of its own, filled with the rows that have no name.
QString unnamedSubcontractorLabel();  // "（会社名なし）"
QString unnamedWorkerLabel();         // "（氏名なし）"

// Own-company workers with labour rows of the project between `start` and `end` (both days
// included), each once, in ascending order; rows without a name as unnamedWorkerLabel(). Throws DbError.
QStringList ownCompanyWorkers(const QSqlDatabase &db, const QString &project, const QDate &start,
                              const QDate &end);
// Subcontractors with labour rows in the same period, each once, ascending, each with its workers
// in the period, each once, ascending: one statement. Rows without a vendor are the group
// unnamedSubcontractorLabel() with their workers, rows without a worker's name unnamedWorkerLabel().
// Throws DbError.
struct SubcontractorWorkers {
    QString vendor;
    QStringList workers;
};
std::vector<SubcontractorWorkers> subcontractorsWithWorkers(const QSqlDatabase &db, const QString &project,
                                                            const QDate &start, const QDate &end);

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

// The hours of one labour table of a project on a few days, read with one statement and looked up
// by block afterwards: the sheet asks for every block, day and pass, and on a server every
// statement is a round trip.
class LabourMonth {
public:
    // Reads the own-company table (`subcontracted` false) or the subcontracted one for `days`
    // (any number, repeats allowed; the sheet's day columns are at most 31). Throws DbError.
    static LabourMonth read(const QSqlDatabase &db, bool subcontracted, const QString &project,
                            const QList<QDate> &days);

    // The hours of `day` for the block named `name` in the given role (its table must be this
    // one's): all labour of the table when the name is that table's category, else the rows of
    // that worker or vendor, its name compared as the tables compare it (ASCII letters in any case);
    // the unnamed labels take the rows whose name is empty or null. Nothing found gives zeros, as
    // do days that were not read and an empty name.
    DayHours hours(LabourRole role, const QDate &day, const QString &name) const;

private:
    QHash<QDate, DayHours> all_;
    QHash<QPair<QDate, QString>, DayHours> byWorker_;
    QHash<QPair<QDate, QString>, DayHours> byVendor_;
};

// Which of `names` are the vendor of any subcontracted labour row (any project, any date): one
// statement for up to 256 names. The answer holds the names found, as given. Throws DbError.
QSet<QString> subcontractorNamesAmong(const QSqlDatabase &db, const QStringList &names);
