#include "reports/report_day_store.h"

#include "db/db.h"

#include <QSqlQuery>

std::optional<QString> otherReportOnDay(const QSqlDatabase &db, const QString &projectNumber, const QDate &day,
                                        int exceptId)
{
    QSqlQuery q =
        runQuery(db,
                 QStringLiteral("SELECT InputMan FROM T_ConstructionSitelog WHERE ExecutionManagementNumber = ? "
                                "AND WorkingDate = ? AND NikkeiID <> ? ORDER BY NikkeiID"),
                 {projectNumber, day, exceptId});
    if (!q.next())
        return std::nullopt;
    return readText(q.value(0));
}
