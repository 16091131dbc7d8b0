#pragma once
// The site photos of the daily reports (T_ReportPhoto): one row per photo of a report, holding the
// file's bytes as taken (in the encrypted file or as bytea on the server), a small upright
// thumbnail for the editor, the caption, the place in the report's order, when it was taken and a
// content hash, so that one photo is stored once per report. The table came after the six first
// ones: a file made by an earlier version gets it when it is opened writable.

#include "db/dialect.h"

#include <QSqlDatabase>
#include <QString>
#include <QStringList>

inline const QString PhotoTable = QStringLiteral("T_ReportPhoto");

// The statements that create the photo table and its indexes on `engine`, one per entry.
QStringList photoSchemaStatements(DbEngine engine);

// Whether the connection's database has the photo table. Throws DbError.
bool photoTableExists(const QSqlDatabase &db);

// Creates the photo table when it is missing (a database of an earlier version), in one
// transaction (a step of the caller's when one is open). Throws DbError.
void ensurePhotoTable(const QSqlDatabase &db);
