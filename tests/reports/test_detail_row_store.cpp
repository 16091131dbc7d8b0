/*
 * Checks detailRowsExist and deleteDetailRows for every detail family against a real database. A
 * delete removes only the given report's rows, and only from that family's own table. An id that
 * no row carries reports no rows and changes nothing. A failing query throws DbError rather than
 * reading as empty. Each test builds reports with addReport and detail rows with addDetailRows,
 * then counts rows per table and report.
 */
#include "report_fixture.h"

namespace {

class DetailRowStore : public ReportFixture {};

}  // namespace

TEST_F(DetailRowStore, ExistsAndDeleteTouchOnlyTheReportsRowsInTheirOwnTable)
{
    for (const DetailTable &f : detailTables()) {
        SCOPED_TRACE(qPrintable(f.table));
        // Two reports share project P1 and one belongs to P2, so a delete that matched on project
        // or date instead of report id would change the counts below.
        const int a = addReport(QStringLiteral("P1"), QDate(2024, 5, 1));
        const int b = addReport(QStringLiteral("P1"), QDate(2024, 5, 2));
        const int other = addReport(QStringLiteral("P2"), QDate(2024, 5, 1));
        // Every report gets rows in every family's table; the counts below expect two per table.
        for (int id : {a, b, other})
            addDetailRows(id, id == other ? QStringLiteral("P2") : QStringLiteral("P1"));

        EXPECT_TRUE(detailRowsExist(db(), f.family, a));
        deleteDetailRows(db(), f.family, a);
        EXPECT_FALSE(detailRowsExist(db(), f.family, a));

        // After a's rows are deleted in family f, only f's table loses them. The report row itself
        // stays.
        for (const DetailTable &t : detailTables()) {
            EXPECT_EQ(rows(t.table, a), t.table == f.table ? 0 : 2) << qPrintable(t.table);
            EXPECT_EQ(rows(t.table, b), 2) << qPrintable(t.table);
            EXPECT_EQ(rows(t.table, other), 2) << qPrintable(t.table);
        }
        EXPECT_EQ(reports(a), 1);
    }
}

TEST_F(DetailRowStore, AnIdNoRowCarriesHasNoRowsAndDeletesNothing)
{
    const int a = addReport(QStringLiteral("P1"), QDate(2024, 5, 1));
    addDetailRows(a, QStringLiteral("P1"));
    const QString before = snapshot();
    for (const DetailTable &f : detailTables()) {
        SCOPED_TRACE(qPrintable(f.table));
        // a + 100 is an id no report has. The snapshot taken before and after shows whole-database
        // equality, not only per-table counts.
        for (int id : {a + 100, 0}) {
            EXPECT_FALSE(detailRowsExist(db(), f.family, id)) << id;
            deleteDetailRows(db(), f.family, id);
        }
    }
    EXPECT_EQ(snapshot(), before);
}

TEST_F(DetailRowStore, AFailedQueryThrowsAndIsNotReadAsNoRows)
{
    const int a = addReport(QStringLiteral("P1"), QDate(2024, 5, 1));
    addDetailRows(a, QStringLiteral("P1"));
    // Renaming one family's table makes its queries fail. Both calls must throw rather than return
    // false or silently skip the delete.
    tdb.exec(QStringLiteral("ALTER TABLE T_ExistsQualificationPerson RENAME TO T_Gone"));

    EXPECT_THROW(detailRowsExist(db(), DetailFamily::ExistsQualification, a), DbError);
    EXPECT_THROW(deleteDetailRows(db(), DetailFamily::ExistsQualification, a), DbError);
    // The other families still work.
    EXPECT_TRUE(detailRowsExist(db(), DetailFamily::Mrk, a));
}
