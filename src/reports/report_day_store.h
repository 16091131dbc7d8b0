#pragma once
// Whether a project already has a report on a day: two reports on one day stay possible (the
// printout gathers both), but a save asks before a second one is stored.

#include <QDate>
#include <QSqlDatabase>
#include <QString>
#include <optional>

// The first other report (lowest id) of a project on a day.
struct OtherReport {
    int nikkeiId = 0;
    QString author;  // 記入者
};

// The first other report of the project on `day`, leaving out report `exceptId` (0 leaves out
// none); none when there is no other. Throws DbError.
std::optional<OtherReport> otherReportOnDay(const QSqlDatabase &db, const QString &projectNumber, const QDate &day,
                                            int exceptId);
