#pragma once
#include <QSqlDatabase>
#include <QStringList>

// The statements that create the six tables and their indexes, one statement per entry.
QStringList schemaStatements();
// The six tables of the program; a database without them is not one of ours.
QStringList programTables();
// Runs them in one transaction. Throws DbError.
void createSchema(const QSqlDatabase &db);
