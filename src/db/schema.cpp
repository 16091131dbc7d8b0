#include "db/schema.h"

#include "db/db.h"

// Column types: dates as DATE ("yyyy-MM-dd" text), times of day as TIME ("HH:mm" text), texts
// with NOCASE collation so that =, GROUP BY and ORDER BY ignore ASCII letter case.
QStringList schemaStatements()
{
    return {
        QStringLiteral(
            "CREATE TABLE T_ConstructionInformation ("
            " ExecutionManagementNumber TEXT COLLATE NOCASE NOT NULL PRIMARY KEY,"
            " TargetEquipmentName TEXT COLLATE NOCASE,"
            " ClientName TEXT COLLATE NOCASE,"
            " ConstructionSubject TEXT COLLATE NOCASE,"
            " DeliveryDestination TEXT COLLATE NOCASE,"
            " Start DATE,"
            " \"End\" DATE,"
            " CompanyName TEXT COLLATE NOCASE,"
            " Biko TEXT COLLATE NOCASE,"
            " KojiEnd INTEGER NOT NULL DEFAULT 0,"
            " FieldAgent TEXT COLLATE NOCASE)"),
        QStringLiteral(
            "CREATE TABLE T_ConstructionSitelog ("
            " NikkeiID INTEGER PRIMARY KEY AUTOINCREMENT,"
            " ExecutionManagementNumber TEXT COLLATE NOCASE,"
            " WorkingDate DATE,"
            " InputMan TEXT COLLATE NOCASE,"
            " Weather TEXT COLLATE NOCASE,"
            " WorkDetail TEXT COLLATE NOCASE,"
            " WorkingStart TIME,"
            " WorkingEnd TIME,"
            " OverWorkingStart TIME,"
            " OverWorkingEnd TIME,"
            " NextWorkSchedule TEXT COLLATE NOCASE,"
            " WorkingPlanDate DATE,"
            " OverWorkingFlg INTEGER,"
            " Kousyu TEXT COLLATE NOCASE,"
            " Syubetu TEXT COLLATE NOCASE,"
            " Saibetu TEXT COLLATE NOCASE,"
            " Suryou REAL,"
            " Tani TEXT COLLATE NOCASE)"),
        QStringLiteral(
            "CREATE TABLE T_MrkLaborer ("
            " NikkeiID INTEGER,"
            " ExecutionManagementNumber TEXT COLLATE NOCASE,"
            " WorkingDate DATE,"
            " LaborType TEXT COLLATE NOCASE,"
            " Laborer TEXT COLLATE NOCASE,"
            " RomuId INTEGER,"
            " NormalTime REAL,"
            " OverTime REAL,"
            " ShinyaTime REAL,"
            " StartTime TIME,"
            " EndTime TIME)"),
        QStringLiteral(
            "CREATE TABLE T_OutsourcingLaborer ("
            " NikkeiID INTEGER,"
            " ExecutionManagementNumber TEXT COLLATE NOCASE,"
            " WorkingDate DATE,"
            " Outsourcing_Type TEXT COLLATE NOCASE,"
            " VendorName TEXT COLLATE NOCASE,"
            " LaborType TEXT COLLATE NOCASE,"
            " Laborer TEXT COLLATE NOCASE,"
            " RomuId INTEGER,"
            " NormalTime INTEGER,"
            " OverTime INTEGER,"
            " ShinyaTime INTEGER,"
            " StartTime TIME,"
            " EndTime TIME)"),
        QStringLiteral(
            "CREATE TABLE T_ExistsQualificationPerson ("
            " NikkeiID INTEGER,"
            " ExecutionManagementNumber TEXT COLLATE NOCASE,"
            " WorkingDate DATE,"
            " VendorName TEXT COLLATE NOCASE,"
            " RomuId INTEGER,"
            " QualificationName TEXT COLLATE NOCASE,"
            " QualificationPersonName TEXT COLLATE NOCASE)"),
        QStringLiteral(
            "CREATE TABLE T_UsingHeavyMachinery ("
            " NikkeiID INTEGER,"
            " ExecutionManagementNumber TEXT COLLATE NOCASE,"
            " WorkingDate DATE,"
            " VendorName TEXT COLLATE NOCASE,"
            " HeavyMachineryType TEXT COLLATE NOCASE,"
            " Laborer TEXT COLLATE NOCASE,"
            " RomuId INTEGER,"
            " NormalTime REAL,"
            " OverTime REAL,"
            " ShinyaTime REAL,"
            " StartTime TIME,"
            " EndTime TIME)"),
        // What the program searches by: a project's reports by date, a report's detail rows, the
        // rows of a project (deletion) and of a period (summaries, duplicate check).
        QStringLiteral("CREATE INDEX IX_Sitelog_Project_Date ON T_ConstructionSitelog (ExecutionManagementNumber, WorkingDate)"),
        QStringLiteral("CREATE INDEX IX_Mrk_Nikkei ON T_MrkLaborer (NikkeiID)"),
        QStringLiteral("CREATE INDEX IX_Mrk_Project ON T_MrkLaborer (ExecutionManagementNumber)"),
        // By day and worker, with the hours last, for the day totals of the duplicate check.
        QStringLiteral("CREATE INDEX IX_Mrk_Date_Laborer ON T_MrkLaborer (WorkingDate, Laborer, NormalTime)"),
        QStringLiteral("CREATE INDEX IX_Outsourcing_Nikkei ON T_OutsourcingLaborer (NikkeiID)"),
        QStringLiteral("CREATE INDEX IX_Outsourcing_Project ON T_OutsourcingLaborer (ExecutionManagementNumber)"),
        QStringLiteral("CREATE INDEX IX_Outsourcing_Date_Worker ON T_OutsourcingLaborer (WorkingDate, VendorName, Laborer, NormalTime)"),
        QStringLiteral("CREATE INDEX IX_Qualification_Nikkei ON T_ExistsQualificationPerson (NikkeiID)"),
        QStringLiteral("CREATE INDEX IX_Qualification_Project ON T_ExistsQualificationPerson (ExecutionManagementNumber)"),
        QStringLiteral("CREATE INDEX IX_Qualification_Date ON T_ExistsQualificationPerson (WorkingDate)"),
        QStringLiteral("CREATE INDEX IX_Machinery_Nikkei ON T_UsingHeavyMachinery (NikkeiID)"),
        QStringLiteral("CREATE INDEX IX_Machinery_Project ON T_UsingHeavyMachinery (ExecutionManagementNumber)"),
        QStringLiteral("CREATE INDEX IX_Machinery_Date ON T_UsingHeavyMachinery (WorkingDate)"),
    };
}

void createSchema(const QSqlDatabase &db)
{
    Transaction tx(db);
    for (const QString &statement : schemaStatements())
        runQuery(db, statement);
    tx.commit();
}

void upgradeSchema(const QSqlDatabase &db)
{
    // The indexes by day alone were widened to day and worker; the wider one serves both.
    QStringList names;
    QSqlQuery q = runQuery(db, QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'index'"));
    while (q.next())
        names << q.value(0).toString();
    if (names.contains(QStringLiteral("IX_Mrk_Date_Laborer")) && names.contains(QStringLiteral("IX_Outsourcing_Date_Worker"))
        && !names.contains(QStringLiteral("IX_Mrk_Date")) && !names.contains(QStringLiteral("IX_Outsourcing_Date")))
        return;  // nothing to write (also on a read-only file)
    Transaction tx(db);
    runQuery(db, QStringLiteral("CREATE INDEX IF NOT EXISTS IX_Mrk_Date_Laborer ON T_MrkLaborer (WorkingDate, Laborer, NormalTime)"));
    runQuery(db, QStringLiteral("CREATE INDEX IF NOT EXISTS IX_Outsourcing_Date_Worker ON T_OutsourcingLaborer "
                                "(WorkingDate, VendorName, Laborer, NormalTime)"));
    runQuery(db, QStringLiteral("DROP INDEX IF EXISTS IX_Mrk_Date"));
    runQuery(db, QStringLiteral("DROP INDEX IF EXISTS IX_Outsourcing_Date"));
    tx.commit();
}
