#pragma once
// Shared fixture of the report tests: a fresh database, a scripted prompter, and helpers that add
// reports and detail rows and count what is stored.

#include "db/db.h"
#include "reports/detail_row_store.h"
#include "reports/report_store.h"
#include "support/fixtures.h"
#include "support/scripted_prompter.h"
#include "support/temp_database.h"

#include <QDate>
#include <QDateTime>
#include <QString>
#include <gtest/gtest.h>

class ReportFixture : public ::testing::Test {
protected:
    TempDatabase tdb;
    ScriptedPrompter prompter;

    QSqlDatabase db() const { return tdb.db(); }

    // Adds a report through the program's insert and returns its id.
    int addReport(const QString &project, const QDate &date, const QString &kousyu = QString())
    {
        Report r = firstReport(project, date);
        r.InputMan = QStringLiteral("記入者");
        r.Weather = QStringLiteral("晴");
        r.Suryou = 1;
        r.Tani = QStringLiteral("m");
        r.Kousyu = kousyu;
        return NikkeiInsert(db(), r);
    }

    // `perTable` rows of the report in each of the four detail tables.
    void addDetailRows(int nikkeiId, const QString &project, int perTable = 2)
    {
        for (const DetailTable &t : detailTables())
            for (int romu = 1; romu <= perTable; ++romu)
                tdb.exec(QStringLiteral("INSERT INTO %1 (NikkeiID, ExecutionManagementNumber, WorkingDate, "
                                        "RomuId) VALUES (?, ?, ?, ?)")
                             .arg(t.table),
                         {nikkeiId, project, QDate(2024, 5, 1), romu});
    }

    int rows(const QString &table, int nikkeiId)
    {
        return tdb.scalar(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE NikkeiID = ?").arg(table), {nikkeiId})
            .toInt();
    }

    int reports(int nikkeiId) { return rows(QStringLiteral("T_ConstructionSitelog"), nikkeiId); }

    // Every stored row, per table, as one comparable text (to show that nothing changed).
    QString snapshot()
    {
        QString s;
        QStringList tables{QStringLiteral("T_ConstructionSitelog")};
        for (const DetailTable &t : detailTables())
            tables << t.table;
        for (const QString &table : tables) {
            QSqlQuery q = runQuery(db(), QStringLiteral("SELECT NikkeiID, COUNT(*) FROM %1 GROUP BY NikkeiID "
                                                        "ORDER BY NikkeiID").arg(table));
            s += table + QLatin1Char(':');
            while (q.next())
                s += QStringLiteral(" %1x%2").arg(q.value(0).toInt()).arg(q.value(1).toInt());
            s += QLatin1Char('\n');
        }
        return s;
    }
};
