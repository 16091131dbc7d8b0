#pragma once
#include <QSqlDatabase>
#include <QStringList>

// Each distinct value of `column` in `table`, ascending, an empty or missing value as "" first.
// Column and table names come from the program's code, never from the user. Throws DbError.
QStringList suggestionValues(const QSqlDatabase &db, const QString &column, const QString &table);
