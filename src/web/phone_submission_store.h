#pragma once
// The identifiers of the phone page's saves (T_PhoneSubmission). Every report form the phone
// sends carries an identifier made on the phone when the page was opened; a phone that lost the
// answer to a save, or kept the save while it had no signal, sends it again with the same one.
// The server remembers the identifier in the save's own transaction, so that a second sending
// finds it and stores nothing.

#include <QDate>
#include <QDateTime>
#include <QSqlDatabase>
#include <QString>

#include <optional>

// Whether `id` is an identifier as the page makes them (16 to 64 letters, digits and dashes).
bool submissionIdValid(const QString &id);

struct StoredSubmission {
    int nikkeiId = 0;
    QString project;
    QDate day;
};

// The report a save with this identifier became, or nothing when none arrived. Throws DbError.
std::optional<StoredSubmission> storedSubmission(const QSqlDatabase &db, const QString &id);

// Remembers that the save with this identifier became the report `nikkeiId`, as a step of the
// caller's transaction (the save's). Throws DbError (also when the identifier is known already:
// the same save arrived twice at once, and the second one's transaction is not committed).
void rememberSubmission(const QSqlDatabase &db, const QString &id, int nikkeiId, const QString &project,
                        const QDate &day, const QString &user, const QDateTime &at);
