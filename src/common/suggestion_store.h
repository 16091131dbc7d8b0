#pragma once
#include <QSqlDatabase>
#include <QStringList>

// Each distinct value of `column` in `table`, ascending, an empty or missing value as "" first.
// Column and table names come from the program's code, never from the user. Throws DbError.
QStringList suggestionValues(const QSqlDatabase &db, const QString &column, const QString &table);

// The same, appending to `out` row by row: when reading fails half-way, `out` keeps the values
// read until then and DbError is thrown.
void appendSuggestionValues(const QSqlDatabase &db, const QString &column, const QString &table,
                            QStringList &out);
