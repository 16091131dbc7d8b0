#pragma once
#include <QSqlDatabase>
#include <QStringList>

// The statements that create the six tables and their indexes, one statement per entry.
QStringList schemaStatements();
// Runs them in one transaction. Throws DbError.
void createSchema(const QSqlDatabase &db);
