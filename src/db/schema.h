#pragma once
#include <QSqlDatabase>
#include <QStringList>

#include <functional>

// The statements that create the six tables and their indexes, one statement per entry.
QStringList schemaStatements();
// Runs them in one transaction. Throws DbError.
void createSchema(const QSqlDatabase &db);
// One step of an upgrade as it begins: what it does (Japanese, for a window or a terminal), and its
// place among the upgrade's steps (1..count).
using UpgradeProgress = std::function<void(const QString &step, int number, int count)>;
// Whether upgradeSchema() has indexes to add or remove (reads the catalogue only). Throws DbError.
bool schemaUpgradeNeeded(const QSqlDatabase &db);
// Brings a database made by an earlier version up to the current indexes (what the searches
// and summaries use), and their statistics. Quick when they are there. All of it is one unit of
// work, the statistics included: interrupted (the program closed, a failure), the database stays
// as it was and the next opening starts over. `progress` hears of each step as it begins.
// Throws DbError (a read-only file, for one).
void upgradeSchema(const QSqlDatabase &db, const UpgradeProgress &progress = {});
// Gathers the figures (rows per table, rows per key of each index) by which the engine chooses
// between indexes: after many rows arrived at once (a copy, sample data) and after new indexes.
// Reads every index once: seconds on a large database. Throws DbError.
void updateStatistics(const QSqlDatabase &db);
