#include "reports/detail_row_store.h"

#include "db/db.h"

#include <QSqlQuery>

bool detailRowsExist(const QSqlDatabase &db, DetailFamily family, int nikkeiId)
{
    // Selecting the row's columns (not just a count) also fails loudly when the table lacks one;
    // one row tells.
    const DetailTable &t = detailTable(family);
    KeptQuery q(db,
                QStringLiteral("SELECT %1 FROM %2 WHERE NikkeiID = ? LIMIT 1")
                    .arg(t.columns.join(QStringLiteral(", ")), t.table),
                {nikkeiId});
    return q.next();
}

void deleteDetailRows(const QSqlDatabase &db, DetailFamily family, int nikkeiId)
{
    KeptQuery deletion(db, QStringLiteral("DELETE FROM %1 WHERE NikkeiID = ?").arg(detailTable(family).table),
                       {nikkeiId});
}
