/*
 * Keeps in the submission table which report each phone save identifier became. storedSubmission
 * looks an identifier up, and rememberSubmission writes it as a step of the caller's save
 * transaction.
 */
#include "web/phone_submission_store.h"

#include "db/db.h"
#include "db/phone_submission_schema.h"

#include <QRegularExpression>

bool submissionIdValid(const QString &id)
{
    // Anchored at both ends: a 15-character identifier, or one containing a space or an
    // underscore, fails.
    static const QRegularExpression form(QStringLiteral("^[0-9A-Za-z-]{16,64}$"));
    return form.match(id).hasMatch();
}

std::optional<StoredSubmission> storedSubmission(const QSqlDatabase &db, const QString &id)
{
    QSqlQuery q = runQuery(db,
                           QStringLiteral("SELECT NikkeiID, ExecutionManagementNumber, WorkingDate FROM %1"
                                          " WHERE SubmissionID = ?")
                               .arg(PhoneSubmissionTable),
                           {id});
    if (!q.next())
        return std::nullopt;
    // Only the first 10 characters of the stored date are parsed as an ISO date, so a value stored
    // with a time part still gives the day.
    return StoredSubmission{q.value(0).toInt(), q.value(1).toString(),
                            QDate::fromString(q.value(2).toString().left(10), Qt::ISODate)};
}

void rememberSubmission(const QSqlDatabase &db, const QString &id, int nikkeiId, const QString &project,
                        const QDate &day, const QString &user, const QDateTime &at)
{
    // The day is written as ISO date text and the time as yyyy-MM-dd HH:mm:ss; storedSubmission
    // reads the day back from this form.
    runQuery(db,
             QStringLiteral("INSERT INTO %1 (SubmissionID, NikkeiID, ExecutionManagementNumber, WorkingDate,"
                            " SavedBy, SavedAt) VALUES (?,?,?,?,?,?)")
                 .arg(PhoneSubmissionTable),
             {id, nikkeiId, project, day.toString(Qt::ISODate), user,
              at.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"))});
}
