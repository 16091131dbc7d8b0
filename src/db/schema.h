#pragma once
#include <QSqlDatabase>
#include <QStringList>

// The statements that create the six tables and their indexes, one statement per entry.
QStringList schemaStatements();
// Runs them in one transaction. Throws DbError.
void createSchema(const QSqlDatabase &db);
// Brings a database made by an earlier version up to the current indexes (what the duplicate
// check searches by). Quick when they are there. Throws DbError (a read-only file, for one).
void upgradeSchema(const QSqlDatabase &db);
