#pragma once
// The saves that reached the database from the phone page, by the identifier the phone gave each
// (T_PhoneSubmission): a phone that writes without signal sends its reports when it is back in
// reach, and sends one again when the answer to it was lost on the way. The server looks the
// identifier up first, so that a report sent twice is stored once. The table came after the
// others: a database of an earlier version gets it from the schema upgrade.

#include "db/dialect.h"

#include <QSqlDatabase>
#include <QString>
#include <QStringList>

inline const QString PhoneSubmissionTable = QStringLiteral("T_PhoneSubmission");

// The statements that create the table on `engine`, one per entry.
QStringList phoneSubmissionSchemaStatements(DbEngine engine);

// Whether the connection's database has the table. Throws DbError.
bool phoneSubmissionTableExists(const QSqlDatabase &db);

// Creates the table when it is missing, in one transaction (a step of the caller's when one is
// open). Throws DbError.
void ensurePhoneSubmissionTable(const QSqlDatabase &db);
