#include "spreadsheet/attendance_store.h"

#include "db/db.h"

#include <QSqlQuery>

namespace {

QStringList firstColumn(QSqlQuery q)
{
    QStringList values;
    while (q.next())
        values << readText(q.value(0));
    return values;
}

}  // namespace

QString ownLabourCategory()
{
    return QStringLiteral("自社労務");
}

QString subcontractedLabourCategory()
{
    return QStringLiteral("外注労務");
}

QStringList ownCompanyWorkers(const QSqlDatabase &db, const QString &project, const QDate &start,
                              const QDate &end)
{
    return firstColumn(runQuery(db,
                                QStringLiteral("SELECT Laborer FROM T_MrkLaborer "
                                               "WHERE WorkingDate BETWEEN ? AND ? "
                                               "AND ExecutionManagementNumber = ? "
                                               "GROUP BY Laborer ORDER BY Laborer"),
                                {start, end, project}));
}

QStringList subcontractors(const QSqlDatabase &db, const QString &project, const QDate &start,
                           const QDate &end)
{
    return firstColumn(runQuery(db,
                                QStringLiteral("SELECT VendorName FROM T_OutsourcingLaborer "
                                               "WHERE WorkingDate BETWEEN ? AND ? "
                                               "AND ExecutionManagementNumber = ? "
                                               "GROUP BY VendorName"),
                                {start, end, project}));
}

QStringList subcontractorWorkers(const QSqlDatabase &db, const QString &project, const QDate &start,
                                 const QDate &end, const QString &vendor)
{
    return firstColumn(runQuery(db,
                                QStringLiteral("SELECT Laborer FROM T_OutsourcingLaborer "
                                               "WHERE WorkingDate BETWEEN ? AND ? "
                                               "AND ExecutionManagementNumber = ? AND VendorName = ? "
                                               "GROUP BY Laborer"),
                                {start, end, project, vendor}));
}

DayHours dayLabourHours(const QSqlDatabase &db, LabourRole role, const QString &project,
                        const QDate &day, const QString &name)
{
    const bool own = role == LabourRole::OwnCompanyWorker;
    const QString table = own ? QStringLiteral("T_MrkLaborer") : QStringLiteral("T_OutsourcingLaborer");
    const QString category = own ? ownLabourCategory() : subcontractedLabourCategory();
    QString sql = QStringLiteral("SELECT SUM(NormalTime) AS NSUM, SUM(OverTime) AS OSUM, "
                                 "SUM(ShinyaTime) AS SSUM FROM %1 "
                                 "WHERE ExecutionManagementNumber = ? AND WorkingDate = ?")
                      .arg(table);
    QVariantList values{project, day};
    if (name != category) {
        sql += role == LabourRole::Subcontractor ? QStringLiteral(" AND VendorName = ?")
                                                 : QStringLiteral(" AND Laborer = ?");
        values << name;
    }
    QSqlQuery q = runQuery(db, sql, values);
    DayHours hours;
    while (q.next()) {
        hours.normal += readDouble(q.value(0));
        hours.over += readDouble(q.value(1));
        hours.lateNight += readDouble(q.value(2));
    }
    return hours;
}

bool isSubcontractorName(const QSqlDatabase &db, const QString &name)
{
    QSqlQuery q = runQuery(
        db,
        // One row answers the question; a vendor of many years has thousands.
        QStringLiteral("SELECT VendorName FROM T_OutsourcingLaborer WHERE VendorName = ? LIMIT 1"), {name});
    return q.next();
}
