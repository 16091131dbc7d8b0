#pragma once
#include <QSqlDatabase>
#include <QStringList>

// The statements that create the six tables and their indexes, one statement per entry.
QStringList schemaStatements();
// Runs them in one transaction. Throws DbError.
void createSchema(const QSqlDatabase &db);
// Brings a database made by an earlier version up to the current indexes (what the searches
// and summaries use), and their statistics. Quick when they are there. Throws DbError (a read-only file, for one).
void upgradeSchema(const QSqlDatabase &db);
// Gathers the figures (rows per table, rows per key of each index) by which the engine chooses
// between indexes: after many rows arrived at once (a copy, sample data) and after new indexes.
// Reads every index once: seconds on a large database. Throws DbError.
void updateStatistics(const QSqlDatabase &db);
