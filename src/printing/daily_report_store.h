#pragma once
// What the daily report printout reads from the database: the stored work texts of a day, the
// planned work of the day's planned date, the project header, the work type of the report the editor
// opened, and the day's labour grouped by worker. Every routine throws DbError on failure.
//
// A printout is one statement per table and question, whatever the number of reports and workers
// of the day, each kept prepared on its connection: on a server a printout is five round trips.

#include <QDate>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <QTime>
#include <QVector>

struct PrintProjectHeader {
    QString constructionSubject;
    QString clientName;
    QString deliveryDestination;
    QString fieldAgent;
    QDate start;
    QDate end;
};

struct PrintWorkType {
    QString kousyu;
    QString syubetu;
    QString saibetu;
    bool hasSuryou = false;  // false when the quantity is null
    double suryou = 0;
    QString tani;
};

// One worker's labour of the day: all their rows summed, earliest start, latest end.
struct PrintLabourRow {
    int nikkeiId = 0;   // subcontracted labour only: the report of the rows
    QString vendorName; // subcontracted labour only
    QString laborType;
    QString laborer;
    QTime start;
    QTime end;
    double normalTime = 0;
    double overTime = 0;
    double shinyaTime = 0;
};

// The heading of the printout: the project's header fields (empty when the project is not found)
// and the work type and quantity of the report the editor opened (empty when it is not found).
struct PrintHeading {
    PrintProjectHeader project;
    PrintWorkType workType;
};
PrintHeading printHeading(const QSqlDatabase &db, const QString &projectNumber, int nikkeiId);

// The stored work texts of every report of the project dated `day` and the day's planned date.
struct PrintDay {
    QStringList workDetailLines;  // report after report in ascending NikkeiID
    // The earliest WorkingPlanDate of the day's reports (a report without one comes first).
    // Invalid when there is no report that day or its planned date is empty.
    QDate plannedDate;
};
PrintDay printDay(const QSqlDatabase &db, const QString &projectNumber, const QDate &day);

// The lines of the stored next-work texts of every report of the project planned for `planDate`,
// in ascending NikkeiID.
QStringList plannedWorkLines(const QSqlDatabase &db, const QString &projectNumber, const QDate &planDate);

// Own-company labour of the project on `day`, one row per labour type and worker, in that order.
QVector<PrintLabourRow> ownLabourOfDay(const QSqlDatabase &db, const QString &projectNumber, const QDate &day);

// Subcontracted labour of the project on `day`, one row per report, vendor, labour type and worker,
// in that order.
QVector<PrintLabourRow> outsourcedLabourOfDay(const QSqlDatabase &db, const QString &projectNumber,
                                              const QDate &day);
