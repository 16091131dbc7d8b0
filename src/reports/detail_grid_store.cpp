#include "reports/detail_grid_store.h"

#include "common/number_text.h"
#include "reports/detail_values.h"
#include "db/db.h"

#include <QSqlQuery>
#include <algorithm>

QTime timeOfCell(const QString &text)
{
    return timeValue(text);
}

bool insertDetailRows(const QSqlDatabase &db, DetailFamily family, const QString &projectNumber, int nikkeiId,
                      const QDate &workingDate, const QVector<QStringList> &rows, const RowProgress &progress)
{
    const DetailTable &t = detailTable(family);
    if (rows.isEmpty())
        return true;
    // As many rows per statement as the engine lets one statement bind: a list of any usual
    // length is one statement, one round trip to a server.
    MultiRowInsert insert(db, t.table, t.columns);
    int romuId = 0;
    for (const QStringList &cells : rows) {
        ++romuId;
        // A value that cannot be (hours out of a day, no time) is never stored.
        const QString fault = detailRowFault(family, cells, romuId);
        if (!fault.isEmpty())
            throw DbError(fault);
        if (progress && romuId % 1000 == 0 && !progress(1000))
            return false;
        QVariantList values;
        for (int c = 0; c < t.columnCount(); ++c) {
            const DetailColumn &column = t.gridColumns.at(c);
            const QString cell = cells.value(c);
            switch (column.kind) {
            case DetailColumnKind::ReportId:
                values << nikkeiId;
                break;
            case DetailColumnKind::ProjectNumber:
                values << projectNumber;
                break;
            case DetailColumnKind::ReportDate:
                values << workingDate;
                break;
            case DetailColumnKind::RowNumber:
                values << romuId;
                break;
            case DetailColumnKind::Text:
                values << cell;
                break;
            case DetailColumnKind::Hours:
                values << t.storedHours(hourValue(cell).value_or(0));
                break;
            case DetailColumnKind::Time:
                values << (cell.trimmed().isEmpty() ? QTime() : timeValue(cell));
                break;
            }
        }
        insert.add(values);
    }
    insert.finish();
    return true;
}

QVector<QStringList> selectDetailRows(const QSqlDatabase &db, DetailFamily family, int nikkeiId,
                                      const std::optional<QString> &projectNumber)
{
    const DetailTable &t = detailTable(family);
    QString sql = QStringLiteral("SELECT %1 FROM %2 WHERE NikkeiID = ?")
                      .arg(t.columns.join(QStringLiteral(", ")), t.table);
    QVariantList values{nikkeiId};
    if (projectNumber) {
        sql += QStringLiteral(" AND ExecutionManagementNumber = ?");
        values << *projectNumber;
    }
    sql += QStringLiteral(" ORDER BY RomuId");
    KeptQuery q(db, sql, values);
    QVector<QStringList> rows;
    while (q.next()) {
        QStringList cells;
        for (int c = 0; c < t.columnCount(); ++c) {
            const QVariant v = q.value(c);
            switch (t.gridColumns.at(c).kind) {
            case DetailColumnKind::ReportId:
            case DetailColumnKind::RowNumber:
                cells << (v.isNull() ? QString() : QString::number(readInt(v)));
                break;
            case DetailColumnKind::ReportDate:
                cells << readDate(v).toString(QStringLiteral("yyyy/MM/dd"));
                break;
            case DetailColumnKind::Hours:
                cells << formatHours(readDouble(v));
                break;
            case DetailColumnKind::Time:
                cells << readTime(v).toString(QStringLiteral("HH:mm"));
                break;
            case DetailColumnKind::ProjectNumber:
            case DetailColumnKind::Text:
                cells << readText(v);
                break;
            }
        }
        rows << cells;
    }
    return rows;
}
