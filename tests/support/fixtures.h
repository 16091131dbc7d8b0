#pragma once
// Small fixtures shared by the tests: projects, reports and detail rows written straight into a
// temporary database, counts read back, readable texts in failures.

#include "db/db.h"
#include "db/dialect.h"
#include "support/temp_database.h"
#include "support/widgets.h"

#include <QDate>
#include <QSqlQuery>
#include <QString>
#include <QVariant>
#include <gtest/gtest.h>
#include <ostream>

// Readable texts in test failures.
inline void PrintTo(const QString &s, std::ostream *os)
{
    *os << '"' << s.toStdString() << '"';
}

inline void addProject(TempDatabase &t, const QString &number, int kojiEnd = 0,
                       const QString &client = QStringLiteral("東和建設"),
                       const QString &subject = QStringLiteral("配管工事"))
{
    t.exec(QStringLiteral("INSERT INTO T_ConstructionInformation (ExecutionManagementNumber,TargetEquipmentName"
                          ",ClientName,ConstructionSubject,DeliveryDestination,Start,\"End\",CompanyName,Biko"
                          ",KojiEnd,FieldAgent) VALUES (?,?,?,?,?,?,?,?,?,?,?)"),
           {number, QStringLiteral("設備"), client, subject, QStringLiteral("本社工場"), QDate(2024, 4, 1),
            QDate(2024, 9, 30), QStringLiteral("山田工業"), QStringLiteral("一行目\r\n二行目"), kojiEnd,
            QStringLiteral("佐藤")});
}

// Adds a report of `number` and returns its NikkeiID.
inline int addReport(TempDatabase &t, const QString &number, const QDate &day)
{
    return int(insertReturningId(t.db(),
                                 QStringLiteral("INSERT INTO T_ConstructionSitelog (ExecutionManagementNumber,WorkingDate)"
                                                " VALUES (?,?)"),
                                 {number, day}, QStringLiteral("NikkeiID")));
}

// One row in each of the four detail tables for report `id` of project `number`.
inline void addDetailRows(TempDatabase &t, int id, const QString &number, const QDate &day)
{
    for (const char *table : {"T_MrkLaborer", "T_OutsourcingLaborer", "T_ExistsQualificationPerson",
                              "T_UsingHeavyMachinery"})
        t.exec(QStringLiteral("INSERT INTO %1 (NikkeiID,ExecutionManagementNumber,WorkingDate,RomuId)"
                              " VALUES (?,?,?,1)").arg(QLatin1String(table)),
               {id, number, day});
}

inline const QStringList &allSixTables()
{
    static const QStringList tables{QStringLiteral("T_ConstructionInformation"),
                                    QStringLiteral("T_ConstructionSitelog"),
                                    QStringLiteral("T_MrkLaborer"),
                                    QStringLiteral("T_OutsourcingLaborer"),
                                    QStringLiteral("T_ExistsQualificationPerson"),
                                    QStringLiteral("T_UsingHeavyMachinery")};
    return tables;
}

inline int rowsOf(TempDatabase &t, const QString &table, const QString &number)
{
    return t.scalar(QStringLiteral("SELECT count(*) FROM %1 WHERE ExecutionManagementNumber = ?").arg(table),
                    {number}).toInt();
}

// Row counts of the project in all six tables, in table order.
inline QList<int> rowsInAllTables(TempDatabase &t, const QString &number)
{
    QList<int> out;
    for (const QString &table : allSixTables())
        out << rowsOf(t, table, number);
    return out;
}

// A project with two reports, each with a row in every detail table, and one detail row per
// table whose report is already gone.
inline void addProjectWithReports(TempDatabase &t, const QString &number)
{
    addProject(t, number);
    for (const QDate &day : {QDate(2024, 5, 1), QDate(2024, 5, 2)})
        addDetailRows(t, addReport(t, number, day), number, day);
    addDetailRows(t, 99999, number, QDate(2024, 4, 30));
}
