#include "common/suggestion_store.h"

#include "db/db.h"

#include <QSqlError>
#include <QSqlQuery>

namespace {

QString columnName(const QString &column)
{
    // "End" is a reserved word in SQL; the other column names are plain.
    return column.compare(u"End", Qt::CaseInsensitive) == 0 ? QStringLiteral("\"End\"") : column;
}

} // namespace

void appendSuggestionValues(const QSqlDatabase &db, const QString &column, const QString &table,
                            QStringList &out)
{
    const QString col = columnName(column);
    QSqlQuery q = runQuery(db, QStringLiteral("SELECT %1 FROM %2\nGROUP BY %1 ORDER BY %1").arg(col, table));
    bool emptySeen = false;
    // A row that cannot be read ends the walk early: a failure of its kind (nextRow throws it),
    // not the end of the list.
    while (nextRow(q)) {
        const QString value = readText(q.value(0));
        // NULL and the empty text are two groups in SQL but one blank suggestion on screen.
        if (value.isEmpty()) {
            if (emptySeen)
                continue;
            emptySeen = true;
        }
        out << value;
    }
}

QStringList suggestionValues(const QSqlDatabase &db, const QString &column, const QString &table)
{
    QStringList values;
    appendSuggestionValues(db, column, table, values);
    return values;
}
