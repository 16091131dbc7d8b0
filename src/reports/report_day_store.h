#pragma once
// Whether a project already has a report on a day: two reports on one day stay possible (the
// printout gathers both), but the editor asks before a second one is saved.

#include <QDate>
#include <QSqlDatabase>
#include <QString>
#include <optional>

// The author (記入者) of the first other report (lowest id) of the project on `day`, leaving out
// report `exceptId`; none when there is no other. Throws DbError.
std::optional<QString> otherReportOnDay(const QSqlDatabase &db, const QString &projectNumber, const QDate &day,
                                        int exceptId);
