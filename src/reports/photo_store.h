#pragma once
// The site photos of the daily reports (T_ReportPhoto): read a report's photos (thumbnails only,
// the bytes when a photo is shown large, printed or exported), write them as a step of the
// report's save, count and delete them with the report or the project, and list a period's photos
// of a project. No routine starts a transaction of its own except where it says so.

#include "reports/photo_image.h"
#include "reports/report.h"

#include <QDate>
#include <QDateTime>
#include <QSqlDatabase>
#include <QString>
#include <QVector>
#include <functional>

// A photo of a report as the editor holds it.
struct ReportPhoto {
    QString hash;      // SHA-256 of the bytes: one photo is stored once per report
    QString caption;   // 説明
    QString fileName;  // the name it was added under
    PhotoFormat format = PhotoFormat::Unknown;
    qint64 size = 0;  // bytes
    QDateTime takenAt;
    bool takenFromFile = false;
    QByteArray thumbnail;  // upright JPEG
    QByteArray bytes;      // the file's bytes; empty for a stored photo until asked for
    bool stored = false;   // in the database already (written by an earlier save)
    bool removed = false;  // a stored photo the user deleted: the save deletes it
};

// A photo just read from a file, for the editor's list (not stored yet).
ReportPhoto reportPhotoFrom(const PhotoFile &file);

// The photos of a report in their order, thumbnails and facts but no bytes. None when the
// database has no photo table (a read-only file of an earlier version). Throws DbError.
QVector<ReportPhoto> readReportPhotos(const QSqlDatabase &db, int nikkeiId);
// The stored bytes of one photo of a report; empty when it is not there. Throws DbError.
QByteArray readPhotoBytes(const QSqlDatabase &db, int nikkeiId, const QString &hash);

// Writes the report's photos as `photos` holds them: those marked removed are deleted, the others
// get their order (1, 2, 3 ...), caption and the report's date, new ones inserted with their bytes.
// Stored photos that the list does not name stay (a colleague added them meanwhile on another PC).
// A step of the caller's transaction (the report's save). Throws DbError.
void saveReportPhotos(const QSqlDatabase &db, const Report &report, const QVector<ReportPhoto> &photos);

// Gives every photo of the report the report's day and project (they move with their report,
// whichever screen moved it). A step of the caller's transaction. Throws DbError.
void redateReportPhotos(const QSqlDatabase &db, const Report &report);

// How many photos a report or a project has (0 without a photo table). Throw DbError.
int countReportPhotos(const QSqlDatabase &db, int nikkeiId);
int countProjectPhotos(const QSqlDatabase &db, const QString &projectNumber);
// Deletes a report's photos (nothing without a photo table). Throws DbError.
void deleteReportPhotos(const QSqlDatabase &db, int nikkeiId);

// The project's name (工事名) as the photo sheet prints it; empty when there is no such project.
// Throws DbError.
QString projectTitle(const QSqlDatabase &db, const QString &projectNumber);

// A photo of a period, with the report it belongs to.
struct PeriodPhoto {
    int nikkeiId = 0;
    QDate workingDate;
    QString kousyu, syubetu, saibetu;
    int number = 0;     // its place in the report's order, 1, 2, 3 ...
    ReportPhoto photo;  // without bytes
};
// The photos of the reports of a project dated from `from` to `to` (both included), by date, then
// report, then the report's order. Throws DbError.
QVector<PeriodPhoto> selectPeriodPhotos(const QSqlDatabase &db, const QString &projectNumber, const QDate &from,
                                        const QDate &to);
