#pragma once
// Who saved a report last, when, and from where (the office's windows or the phone page), kept
// beside the report in T_ReportSaveRecord and shown in the editor's status line.

#include <QDateTime>
#include <QSqlDatabase>
#include <QString>
#include <optional>

enum class SaveVia { Office, Phone };

struct SaveRecord {
    QString savedBy;
    QDateTime savedAt;  // local time, to the second
    SaveVia via = SaveVia::Office;
};

// Replaces the report's record, making the table first on a file without it (a server database
// made by an earlier version keeps no records). Part of the caller's transaction (the save
// itself). Throws DbError.
void writeSaveRecord(const QSqlDatabase &db, int nikkeiId, const SaveRecord &record);

// The report's record, or nothing when it has none (saved before records were kept, or never
// saved since it was added). Throws DbError.
std::optional<SaveRecord> readSaveRecord(const QSqlDatabase &db, int nikkeiId);

// "最終登録: 2024/05/07 17:42　山田（現場の端末）", or "" without a record.
QString saveRecordCaption(const std::optional<SaveRecord> &record);

// The name the office's windows record: the desktop user's login name.
QString officeUserName();
