// The schema's promises that the rest of the program relies on.

#include "db/db.h"

#include <QSqlQuery>
#include "support/temp_database.h"

#include <QSqlRecord>
#include <gtest/gtest.h>

TEST(Schema, ProjectsDefaultToRunningAndNumbersAreUnique)
{
    TempDatabase t;
    t.exec(QStringLiteral("INSERT INTO T_ConstructionInformation (ExecutionManagementNumber, ClientName) VALUES (?, ?)"),
           {QStringLiteral("A-100"), QStringLiteral("客先")});
    EXPECT_EQ(t.scalar(QStringLiteral("SELECT KojiEnd FROM T_ConstructionInformation")).toInt(), 0);
    EXPECT_THROW(t.exec(QStringLiteral("INSERT INTO T_ConstructionInformation (ExecutionManagementNumber) VALUES (?)"),
                        {QStringLiteral("A-100")}),
                 DbError);
}

TEST(Schema, TextEqualityIgnoresAsciiCase)
{
    TempDatabase t;
    t.exec(QStringLiteral("INSERT INTO T_MrkLaborer (Laborer, NormalTime) VALUES (?, ?)"), {QStringLiteral("Tanaka"), 4.0});
    t.exec(QStringLiteral("INSERT INTO T_MrkLaborer (Laborer, NormalTime) VALUES (?, ?)"), {QStringLiteral("TANAKA"), 5.0});
    EXPECT_EQ(t.scalar(QStringLiteral("SELECT count(*) FROM T_MrkLaborer WHERE Laborer = ?"), {QStringLiteral("tanaka")}).toInt(), 2);
    EXPECT_EQ(t.scalar(QStringLiteral("SELECT count(*) FROM (SELECT Laborer FROM T_MrkLaborer GROUP BY Laborer) AS g")).toInt(), 1);
}

TEST(Schema, ReportIdsGrowAndAreNotReused)
{
    TempDatabase t;
    const QString insert = QStringLiteral("INSERT INTO T_ConstructionSitelog (ExecutionManagementNumber) VALUES ('P')");
    t.exec(insert);
    t.exec(insert);
    const int second = t.scalar(QStringLiteral("SELECT max(NikkeiID) FROM T_ConstructionSitelog")).toInt();
    t.exec(QStringLiteral("DELETE FROM T_ConstructionSitelog WHERE NikkeiID = ?"), {second});
    t.exec(insert);
    EXPECT_GT(t.scalar(QStringLiteral("SELECT max(NikkeiID) FROM T_ConstructionSitelog")).toInt(), second);
}

TEST(Schema, ColumnsAreExactlyTheProgramsNames)
{
    TempDatabase t;
    const QStringList expected = {
        QStringLiteral("T_ConstructionInformation:ExecutionManagementNumber,TargetEquipmentName,ClientName,"
                       "ConstructionSubject,DeliveryDestination,Start,End,CompanyName,Biko,KojiEnd,FieldAgent"),
        QStringLiteral("T_ConstructionSitelog:NikkeiID,ExecutionManagementNumber,WorkingDate,InputMan,Weather,"
                       "WorkDetail,WorkingStart,WorkingEnd,OverWorkingStart,OverWorkingEnd,NextWorkSchedule,"
                       "WorkingPlanDate,OverWorkingFlg,Kousyu,Syubetu,Saibetu,Suryou,Tani"),
        QStringLiteral("T_MrkLaborer:NikkeiID,ExecutionManagementNumber,WorkingDate,LaborType,Laborer,RomuId,"
                       "NormalTime,OverTime,ShinyaTime,StartTime,EndTime"),
        QStringLiteral("T_OutsourcingLaborer:NikkeiID,ExecutionManagementNumber,WorkingDate,Outsourcing_Type,"
                       "VendorName,LaborType,Laborer,RomuId,NormalTime,OverTime,ShinyaTime,StartTime,EndTime"),
        QStringLiteral("T_ExistsQualificationPerson:NikkeiID,ExecutionManagementNumber,WorkingDate,VendorName,"
                       "RomuId,QualificationName,QualificationPersonName"),
        QStringLiteral("T_UsingHeavyMachinery:NikkeiID,ExecutionManagementNumber,WorkingDate,VendorName,"
                       "HeavyMachineryType,Laborer,RomuId,NormalTime,OverTime,ShinyaTime,StartTime,EndTime"),
    };
    for (const QString &line : expected) {
        const QString table = line.section(QLatin1Char(':'), 0, 0);
        const QSqlRecord rec = runQuery(t.db(), QStringLiteral("SELECT * FROM ") + table + QStringLiteral(" WHERE 1 = 0")).record();
        QStringList names;
        for (int i = 0; i < rec.count(); ++i)
            names << rec.fieldName(i);
        // The server folds unquoted names to lower case ("End" is quoted everywhere and keeps its case);
        // SQL finds them under either spelling.
        const QString want = line.section(QLatin1Char(':'), 1);
        EXPECT_EQ(names.join(QLatin1Char(',')), testsOnServer() ? want.toLower().replace(QStringLiteral(",end,"), QStringLiteral(",End,")) : want)
            << table.toStdString();
    }
}
