/*
 * Stores, reads and captions one row per report in T_ReportSaveRecord saying who saved it, when
 * and from where. Writing deletes any row for the NikkeiID before inserting, so through this path
 * a report keeps at most one record. Reading returns nothing when the table or the row is absent.
 * Times are written and parsed with the same text pattern, so a stored time reads back to the
 * second.
 */
#include "reports/report_save_record.h"

#include "db/db.h"
#include "db/dialect.h"

namespace {
// Used for both writing and parsing: a stored text in any other shape parses to an invalid
// QDateTime.
const char *const StampFormat = "yyyy-MM-dd HH:mm:ss";

QString viaText(SaveVia via)
{
    return via == SaveVia::Phone ? QStringLiteral("phone") : QStringLiteral("office");
}

bool hasRecordTable(const QSqlDatabase &db)
{
    return hasTable(db, QStringLiteral("T_ReportSaveRecord"));
}
}  // namespace

void writeSaveRecord(const QSqlDatabase &db, int nikkeiId, const SaveRecord &record)
{
    if (!hasRecordTable(db)) {
        // A server's tables are made by its owner (--init-db); the office's role may not create
        // any, and a save must not fail for want of the record.
        if (engineOf(db) == DbEngine::Postgres)
            return;
        runQuery(db, accountTableStatements(engineOf(db)).first());
    }
    // Delete-then-insert replaces the record, so readSaveRecord's single next() finds the current
    // one.
    KeptQuery deletion(db, QStringLiteral("DELETE FROM T_ReportSaveRecord WHERE NikkeiID = ?"), {nikkeiId});
    KeptQuery insert(
        db,
        QStringLiteral("INSERT INTO T_ReportSaveRecord (NikkeiID, SavedBy, SavedAt, SavedVia) VALUES (?,?,?,?)"),
        {nikkeiId, record.savedBy, record.savedAt.toString(QLatin1String(StampFormat)), viaText(record.via)});
}

std::optional<SaveRecord> readSaveRecord(const QSqlDatabase &db, int nikkeiId)
{
    if (!hasRecordTable(db))
        return std::nullopt;
    KeptQuery q(db, QStringLiteral("SELECT SavedBy, SavedAt, SavedVia FROM T_ReportSaveRecord WHERE NikkeiID = ?"),
                {nikkeiId});
    if (!q.next())
        return std::nullopt;
    SaveRecord r;
    r.savedBy = readText(q.value(0));
    r.savedAt = QDateTime::fromString(readText(q.value(1)), QLatin1String(StampFormat));
    // Any stored text other than "phone" reads as Office.
    r.via = readText(q.value(2)) == QLatin1String("phone") ? SaveVia::Phone : SaveVia::Office;
    return r;
}

QString saveRecordCaption(const std::optional<SaveRecord> &record)
{
    if (!record)
        return QString();
    return QStringLiteral("最終登録: %1　%2（%3）")
        .arg(record->savedAt.toString(QStringLiteral("yyyy/MM/dd HH:mm")), record->savedBy,
             record->via == SaveVia::Phone ? QStringLiteral("現場の端末") : QStringLiteral("事務所"));
}

QString officeUserName()
{
    // USER is tried first, then USERNAME; with neither set, 事務所 is recorded as the name.
    QString name = qEnvironmentVariable("USER");
    if (name.isEmpty())
        name = qEnvironmentVariable("USERNAME");
    return name.isEmpty() ? QStringLiteral("事務所") : name;
}
