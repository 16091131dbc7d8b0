#include "reports/report_suggestion_store.h"

#include "db/db.h"

#include <QSqlQuery>

namespace {

QStringList readColumn(QSqlQuery q)
{
    QStringList out;
    while (q.next())
        out << readText(q.value(0));
    return out;
}

}  // namespace

QStringList syubetuSuggestions(const QSqlDatabase &db, const QString &kousyu)
{
    return readColumn(runQuery(db,
                               QStringLiteral("SELECT Syubetu FROM T_ConstructionSitelog WHERE Kousyu = ? "
                                              "GROUP BY Syubetu ORDER BY Syubetu"),
                               {kousyu.isNull() ? QStringLiteral("") : kousyu}));
}

QStringList saibetuSuggestions(const QSqlDatabase &db, const QString &kousyu, const QString &syubetu)
{
    return readColumn(runQuery(db,
                               QStringLiteral("SELECT Saibetu FROM T_ConstructionSitelog WHERE Kousyu = ? "
                                              "AND Syubetu = ? GROUP BY Saibetu ORDER BY Saibetu"),
                               {kousyu.isNull() ? QStringLiteral("") : kousyu,
                                syubetu.isNull() ? QStringLiteral("") : syubetu}));
}

QStringList detailSuggestions(const QSqlDatabase &db, const QString &table, const QString &column,
                              const std::optional<QString> &vendorName)
{
    if (vendorName)
        return readColumn(runQuery(db,
                                   QStringLiteral("SELECT %1 FROM %2 WHERE VendorName = ? GROUP BY %1 ORDER BY %1")
                                       .arg(column, table),
                                   {vendorName->isNull() ? QStringLiteral("") : *vendorName}));
    return readColumn(
        runQuery(db, QStringLiteral("SELECT %1 FROM %2 GROUP BY %1 ORDER BY %1").arg(column, table)));
}
