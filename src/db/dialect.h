#pragma once
// The few places where the two database engines need different SQL or calls: the encrypted file
// (SQLCipher) of a single office PC, and a PostgreSQL server shared by several PCs. The stores'
// SQL is one text for both; what differs lives here and nowhere else.

#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <QVariantList>

enum class DbEngine { SqlCipher, Postgres };

// The engine behind an open connection.
DbEngine engineOf(const QSqlDatabase &db);

// The statements that create the six tables and their indexes on `engine`, one per entry.
QStringList schemaStatementsFor(DbEngine engine);
// The CREATE INDEX statements among them (the same on both engines).
QStringList programIndexStatements();
// The report search's own index: its tables and indexes with the row that says their form
// (part of the schema; created on its own in an older file, or anew when its form is older).
QStringList searchIndexStatementsFor(DbEngine engine);
int searchIndexVersion();
// Its tables, each one that exists to be dropped in this order before they are made anew.
QStringList searchIndexTables();

// The statements that create the tables of the save records and of the phone page's accounts when
// they are missing: part of a new database; a file made by an earlier version gets them when
// first needed.
QStringList accountTableStatements(DbEngine engine);

// The tables of the program, in the order rows are copied (projects before their reports).
const QStringList &programTables();

// Whether the connection's database has the program's tables (all six). Throws DbError.
bool hasProgramTables(const QSqlDatabase &db);

// The FROM and WHERE parts that join the groups of a derived table (`groups`, named g) back to the
// rows of `table` (named `alias`) behind each: rows whose `keys` equal the group's, narrowed by
// `condition` (about `alias`; its values are bound after those of `groups`). The rows of each
// group are read through an index by key, on both engines: the server, which cannot tell how few
// groups a HAVING leaves, would otherwise read every row of the condition (or the whole table)
// into a hash; there the group's rows are a lateral subquery that it may not merge into the join.
QString groupRowsJoin(DbEngine engine, const QString &groups, const QString &table, const QString &alias,
                      const QStringList &keys, const QString &condition);

// A list as one bound value of a server array (`CAST(? AS TEXT[])`, `= ANY(CAST(? AS INTEGER[]))`),
// each element quoted as the array syntax asks: one value however long the list, so that the
// statement's text stays the same and can be kept prepared.
QString serverArrayValue(const QStringList &items);

// Runs an INSERT and gives the id the database assigned to `idColumn` of the new row.
// Throws DbError.
qint64 insertReturningId(const QSqlDatabase &db, const QString &insertSql, const QVariantList &values,
                         const QString &idColumn);

// The highest report id ever handed out (deleted ones included), and setting it after a copy, so
// that ids are never reused on either engine. Throw DbError.
qint64 highestIssuedReportId(const QSqlDatabase &db);
void setHighestIssuedReportId(const QSqlDatabase &db, qint64 id);
