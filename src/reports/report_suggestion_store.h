#pragma once
// Suggestion lists of the report editor that depend on what is typed in another box: the
// categories of a work type, the sub-categories of a work type and category, and the labour kinds
// and workers of a subcontractor. Each value once, ascending (an empty value first when stored),
// across all projects. Throws DbError.

#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <optional>

QStringList syubetuSuggestions(const QSqlDatabase &db, const QString &kousyu);
QStringList saibetuSuggestions(const QSqlDatabase &db, const QString &kousyu, const QString &syubetu);
// The distinct values of `column` in the detail table `table`; with `vendorName`, only of the rows
// of that subcontractor. Table and column names come from the program, never from the user.
QStringList detailSuggestions(const QSqlDatabase &db, const QString &table, const QString &column,
                              const std::optional<QString> &vendorName = std::nullopt);
