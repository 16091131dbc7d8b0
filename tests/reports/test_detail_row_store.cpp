#include "report_fixture.h"

namespace {

using CountFn = RowPresence (*)(const QSqlDatabase &, Prompter &, const QString &);
using DeleteFn = bool (*)(const QSqlDatabase &, Prompter &, const QString &);

struct Family {
    const char *table;
    CountFn count;
    DeleteFn remove;
};

// The named entry points, family by family.
const Family kFamilies[] = {
    {"T_MrkLaborer", MRKDeleteCount, MRKDelete},
    {"T_OutsourcingLaborer", OutsourcingDeleteCount, OutsourcingDelete},
    {"T_ExistsQualificationPerson", ExistsQualificationDeleteCount, ExistsQualificationDelete},
    {"T_UsingHeavyMachinery", UsingHeavyMachineDeleteCount, UsingHeavyMachineDelete},
};

class DetailRowStore : public ReportFixture {};

}  // namespace

TEST_F(DetailRowStore, CountAndDeleteTouchOnlyTheReportsRowsInTheirOwnTable)
{
    for (const Family &f : kFamilies) {
        SCOPED_TRACE(f.table);
        const int a = addReport(QStringLiteral("P1"), QDate(2024, 5, 1));
        const int b = addReport(QStringLiteral("P1"), QDate(2024, 5, 2));
        const int other = addReport(QStringLiteral("P2"), QDate(2024, 5, 1));
        for (int id : {a, b, other})
            addDetailRows(id, id == other ? QStringLiteral("P2") : QStringLiteral("P1"));

        const QString id = QString::number(a);
        EXPECT_EQ(f.count(db(), prompter, id), RowPresence::Present);
        EXPECT_TRUE(f.remove(db(), prompter, id));
        EXPECT_EQ(f.count(db(), prompter, id), RowPresence::Absent);

        for (const DetailTable &t : detailTables()) {
            EXPECT_EQ(rows(t.table, a), t.table == QLatin1String(f.table) ? 0 : 2) << qPrintable(t.table);
            EXPECT_EQ(rows(t.table, b), 2) << qPrintable(t.table);
            EXPECT_EQ(rows(t.table, other), 2) << qPrintable(t.table);
        }
        EXPECT_EQ(reports(a), 1);
        EXPECT_TRUE(prompter.texts().isEmpty());
    }
}

TEST_F(DetailRowStore, AnIdNoRowCarriesCountsAbsentAndDeletesNothing)
{
    const int a = addReport(QStringLiteral("P1"), QDate(2024, 5, 1));
    addDetailRows(a, QStringLiteral("P1"));
    const QString before = snapshot();
    for (const Family &f : kFamilies) {
        SCOPED_TRACE(f.table);
        for (const QString &id : {QString::number(a + 100), QString(), QStringLiteral("abc")}) {
            EXPECT_EQ(f.count(db(), prompter, id), RowPresence::Absent) << qPrintable(id);
            EXPECT_TRUE(f.remove(db(), prompter, id));
        }
    }
    EXPECT_EQ(snapshot(), before);
    EXPECT_TRUE(prompter.texts().isEmpty());
}

TEST_F(DetailRowStore, AFailedQueryIsReportedAndNotReadAsNoRows)
{
    const int a = addReport(QStringLiteral("P1"), QDate(2024, 5, 1));
    addDetailRows(a, QStringLiteral("P1"));
    tdb.exec(QStringLiteral("ALTER TABLE T_ExistsQualificationPerson RENAME TO T_Gone"));

    EXPECT_EQ(ExistsQualificationDeleteCount(db(), prompter, QString::number(a)), RowPresence::Failed);
    EXPECT_EQ(prompter.messages(), QStringList{QStringLiteral("無効な状態　データベース接続が無効です。\n")});
    prompter.clear();
    EXPECT_FALSE(ExistsQualificationDelete(db(), prompter, QString::number(a)));
    EXPECT_EQ(prompter.messages(), QStringList{QStringLiteral("無効な状態　データベース接続が無効です。")});

    // The other families still work.
    prompter.clear();
    EXPECT_EQ(MRKDeleteCount(db(), prompter, QString::number(a)), RowPresence::Present);
    EXPECT_TRUE(prompter.texts().isEmpty());
}
