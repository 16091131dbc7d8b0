#pragma once
// Shared fixture of the summary tests: a fresh database and helpers that add projects, reports
// and labour rows with plain SQL, and readable output of tables in failures.

#include "db/db.h"
#include "summaries/summary_table.h"
#include "support/scripted_prompter.h"
#include "support/temp_database.h"

#include <QDate>
#include <QString>
#include <QStringList>
#include <QTime>
#include <gtest/gtest.h>
#include <ostream>

inline void PrintTo(const QString &s, std::ostream *os)
{
    *os << '"' << s.toStdString() << '"';
}

inline void PrintTo(const QStringList &l, std::ostream *os)
{
    *os << '[' << l.join(QStringLiteral(" | ")).toStdString() << ']';
}

// The data rows of a table, for comparing with an expected list of rows.
inline QList<QStringList> rowsOf(const SummaryTable &t)
{
    return QList<QStringList>(t.table.rows.begin(), t.table.rows.end());
}

class SummaryFixture : public ::testing::Test {
protected:
    TempDatabase tdb;
    ScriptedPrompter prompter;

    QSqlDatabase db() const { return tdb.db(); }

    void project(const QString &number, const QString &title)
    {
        tdb.exec(QStringLiteral("INSERT INTO T_ConstructionInformation (ExecutionManagementNumber, "
                                "ConstructionSubject) VALUES (?, ?)"),
                 {number, title});
    }

    // A report of `number` on `date` with a work type, quantity and unit; returns its id.
    int report(const QString &number, const QDate &date, const QVariant &kousyu = QStringLiteral("土工"),
               const QVariant &syubetu = QStringLiteral("掘削"), const QVariant &saibetu = QStringLiteral("機械掘削"),
               double suryou = 0, const QString &tani = QStringLiteral("m3"))
    {
        tdb.exec(QStringLiteral("INSERT INTO T_ConstructionSitelog (ExecutionManagementNumber, WorkingDate, "
                                "Kousyu, Syubetu, Saibetu, Suryou, Tani) VALUES (?, ?, ?, ?, ?, ?, ?)"),
                 {number, date, kousyu, syubetu, saibetu, suryou, tani});
        return tdb.scalar(QStringLiteral("SELECT MAX(NikkeiID) FROM T_ConstructionSitelog")).toInt();
    }

    // An own-company labour row of report `id`; project and date are copied from the report.
    void own(int id, const QString &laborer, double normal, double over = 0, double shinya = 0,
             const QString &type = QStringLiteral("普通作業員"))
    {
        tdb.exec(QStringLiteral("INSERT INTO T_MrkLaborer (NikkeiID, ExecutionManagementNumber, WorkingDate, "
                                "LaborType, Laborer, RomuId, NormalTime, OverTime, ShinyaTime, StartTime, EndTime) "
                                "SELECT NikkeiID, ExecutionManagementNumber, WorkingDate, ?, ?, 1, ?, ?, ?, ?, ? "
                                "FROM T_ConstructionSitelog WHERE NikkeiID = ?"),
                 {type, laborer, normal, over, shinya, QTime(8, 0), QTime(17, 0), id});
    }

    // A subcontracted labour row of report `id`.
    void sub(int id, const QString &vendor, const QString &type, int normal, int over = 0, int shinya = 0)
    {
        tdb.exec(QStringLiteral("INSERT INTO T_OutsourcingLaborer (NikkeiID, ExecutionManagementNumber, "
                                "WorkingDate, Outsourcing_Type, VendorName, LaborType, Laborer, RomuId, "
                                "NormalTime, OverTime, ShinyaTime, StartTime, EndTime) "
                                "SELECT NikkeiID, ExecutionManagementNumber, WorkingDate, '建設業', ?, ?, "
                                "'作業員', 1, ?, ?, ?, ?, ? FROM T_ConstructionSitelog WHERE NikkeiID = ?"),
                 {vendor, type, normal, over, shinya, QTime(8, 0), QTime(17, 0), id});
    }
};
