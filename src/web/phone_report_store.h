#pragma once
// What the phone page reads and writes: the running projects, a project's report of a day with
// its two labour lists and photos, the project's usual workers, and the save of what the phone sent, through
// the one report save the editor uses too.

#include "reports/photo_store.h"
#include "reports/report.h"
#include "reports/report_save_record.h"
#include "reports/report_save_service.h"

#include <QByteArray>
#include <QDate>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <QVector>
#include <optional>

struct PhoneProject {
    QString number;
    QString subject;
    QString client;
};

// Projects not marked finished, by number. Throws DbError.
QVector<PhoneProject> runningProjects(const QSqlDatabase &db);
// The running project with this number, or nothing. Throws DbError.
std::optional<PhoneProject> runningProject(const QSqlDatabase &db, const QString &number);

// One entry of a labour list as the phone shows it. Own-company entries leave the first two empty.
struct LabourEntry {
    QString outsourcingType;  // 工事種別 (subcontracted only)
    QString vendor;           // 業者名 (subcontracted only)
    QString laborType;
    QString laborer;
    QString normal, over, night;  // hours as typed
    QString start, end;           // kept as stored; the phone does not edit them
    bool operator==(const LabourEntry &) const = default;
};

struct PhoneReport {
    Report header;  // NikkeiID 0: not stored yet
    QVector<LabourEntry> own;
    QVector<LabourEntry> subcontracted;
    QByteArray digest;  // the report as loaded (empty for a new one)
    QVector<ReportPhoto> photos;     // the stored photos, thumbnails without bytes (shown on the page)
    QVector<ReportPhoto> newPhotos;  // photos the phone sent with this save, checked and with bytes
};

// The project's report of `day` (the first one when there are several), or a new one as the
// editor's 日報の追加 makes it (dated `day`, empty, not stored until it is saved), with `author`
// as its author when it has none. Throws DbError.
PhoneReport loadPhoneReport(const QSqlDatabase &db, const QString &project, const QDate &day,
                            const QString &author);

// The workers of the project's latest reports, most often booked first (at most `limit`), for
// one-tap adding. Throws DbError.
QVector<LabourEntry> usualOwnWorkers(const QSqlDatabase &db, const QString &project, int limit = 12);
QVector<LabourEntry> usualSubcontractedWorkers(const QSqlDatabase &db, const QString &project, int limit = 12);

// Checks one hour text: "" (none) or a number from 0 to 24 with at most two decimals.
bool hoursTextValid(const QString &text);

// The outcome of a phone's save (the report save's own outcome) and, once saved, what was stored.
struct PhoneSaveResult {
    SaveServiceOutcome outcome;
    int nikkeiId = 0;   // Saved: the report written
    QByteArray digest;  // Saved: the report as now stored
};

// Saves what the phone sent through the one report save (reports/report_save_service.h), as the
// editor's 登録 does: the header check, the values, another report on that day, a worker over the
// day's limit, a colleague's change or delete. Of the header the phone sends the date, weather,
// author, work type, quantity, unit and the two memos; the rest (working hours, overtime, and the
// planned day unless the date moved) and the qualified-person and machinery lists stay as stored.
// A new report (NikkeiID 0) is stored only now. The report's `newPhotos` follow its stored ones (one
// already stored is not stored twice), in the same unit of work. `answers` are the user's answers to
// what an earlier call asked. Throws DbError with nothing changed.
PhoneSaveResult savePhoneReport(const QSqlDatabase &db, const PhoneReport &report, const SaveRecord &record,
                                const SaveAnswers &answers = {});
