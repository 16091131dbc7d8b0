#include "reports/report_day_store.h"

#include "db/db.h"

#include <QSqlQuery>

std::optional<OtherReport> otherReportOnDay(const QSqlDatabase &db, const QString &projectNumber, const QDate &day,
                                            int exceptId)
{
    QSqlQuery q =
        runQuery(db,
                 QStringLiteral("SELECT NikkeiID, InputMan FROM T_ConstructionSitelog"
                                " WHERE ExecutionManagementNumber = ? AND WorkingDate = ? AND NikkeiID <> ?"
                                " ORDER BY NikkeiID"),
                 {projectNumber, day, exceptId});
    if (!q.next())
        return std::nullopt;
    return OtherReport{readInt(q.value(0)), readText(q.value(1))};
}
