// The project store against a real encrypted database: list order and filter, the number lookup,
// registration, correction and the deletion of a project with all its rows.

#include "support/fault_injector.h"
#include "support/fixtures.h"
#include "projects/project_list.h"
#include "projects/project_store.h"

#include <gtest/gtest.h>
#include <memory>

namespace {

QStringList numbersOf(const QVector<QVariantList> &rows)
{
    QStringList out;
    for (const QVariantList &r : rows)
        out << r.at(0).toString();
    return out;
}

ProjectFields sampleFields(const QString &number)
{
    ProjectFields f;
    f.ExecutionManagementNumber = number;
    f.TargetEquipmentName = QStringLiteral("空調");
    f.ClientName = QStringLiteral("北陸電機");
    f.ConstructionSubject = QStringLiteral("空調更新工事");
    f.DeliveryDestination = QStringLiteral("第二工場");
    f.Start = QDate(2024, 6, 1);
    f.End = QDate(2024, 5, 31);  // may lie before the start
    f.CompanyName = QString();
    f.FieldAgent = QStringLiteral(" ");
    f.Biko = QStringLiteral("足場あり\r\n夜間作業");
    return f;
}

} // namespace

TEST(ProjectStore, ListsRunningProjectsInTextOrderAndFinishedOnesWhenAsked)
{
    TempDatabase t;
    addProject(t, QStringLiteral("9"));
    addProject(t, QStringLiteral("10"));
    addProject(t, QStringLiteral("B-1"), 1);
    addProject(t, QStringLiteral("A-1"));

    EXPECT_EQ(numbersOf(HyoushiShow(t.db(), false)), (QStringList{"10", "9", "A-1"}));
    const QVector<QVariantList> all = HyoushiShow(t.db(), true);
    EXPECT_EQ(numbersOf(all), (QStringList{"10", "9", "A-1", "B-1"}));

    // Columns in grid order with their types.
    const QVariantList &row = all.at(0);
    ASSERT_EQ(row.size(), projectListColumns().size());
    EXPECT_EQ(row.at(5).toDate(), QDate(2024, 4, 1));
    EXPECT_EQ(row.at(6).toDate(), QDate(2024, 9, 30));
    EXPECT_EQ(row.at(8).toInt(), 0);
    EXPECT_EQ(row.at(10).toString(), QStringLiteral("山田工業"));
    EXPECT_EQ(all.at(3).at(8).toInt(), 1);
}

TEST(ProjectStore, NumberLookupComparesAsTheKeyWithoutBlanksAroundAndSeesProjectsRegisteredMeanwhile)
{
    TempDatabase t;
    addProject(t, QStringLiteral("A-100"));
    for (const char *typed : {"A-100", "a-100", "A-100 ", "　a-100\t", "  A-100　　"})
        EXPECT_TRUE(projectNumberTaken(t.db(), QString::fromUtf8(typed))) << typed;
    for (const char *typed : {"A-1000", "A -100", "Ａ-100", "", "  　"})
        EXPECT_FALSE(projectNumberTaken(t.db(), QString::fromUtf8(typed))) << typed;

    insertProject(t.db(), sampleFields(QStringLiteral("B-7")));
    EXPECT_TRUE(projectNumberTaken(t.db(), QStringLiteral("B-7")));
}

TEST(ProjectStore, BlanksAroundANumberAreNotStoredSoLookalikesCannotBeRegistered)
{
    TempDatabase t;
    insertProject(t.db(), sampleFields(QStringLiteral("　QA-SP  ")));
    EXPECT_EQ(t.scalar(QStringLiteral("SELECT ExecutionManagementNumber FROM T_ConstructionInformation")).toString(),
              QStringLiteral("QA-SP"));
    for (const char *lookalike : {"QA-SP", "  QA-SP  ", "　qa-sp　"})
        EXPECT_EQ(insertProject(t.db(), sampleFields(QString::fromUtf8(lookalike))), QStringLiteral("QA-SP"))
            << lookalike;
    EXPECT_EQ(t.scalar(QStringLiteral("SELECT count(*) FROM T_ConstructionInformation")).toInt(), 1);
    // Inner blanks belong to the number.
    EXPECT_EQ(trimmedProjectNumber(QStringLiteral(" \t　QA　SP 1　 ")), QStringLiteral("QA　SP 1"));
}

TEST(ProjectStore, UpdateOrDeleteOfAProjectDeletedMeanwhileSaysSoAndChangesNothing)
{
    TempDatabase t;
    addProject(t, QStringLiteral("P-1"));
    // Rows left under the number (say, by an interrupted older program) stay as they are.
    addDetailRows(t, 5, QStringLiteral("GONE"), QDate(2024, 5, 1));
    EXPECT_EQ(updateProject(t.db(), QStringLiteral("GONE"), sampleFields(QString()), false), ProjectUpdate::Gone);
    EXPECT_FALSE(HyoushiDelete(t.db(), QStringLiteral("GONE")));
    EXPECT_EQ(rowsInAllTables(t, QStringLiteral("GONE")), (QList<int>{0, 0, 1, 1, 1, 1}));
    EXPECT_EQ(rowsInAllTables(t, QStringLiteral("P-1")), (QList<int>{1, 0, 0, 0, 0, 0}));
}

TEST(ProjectStore, RegisteredProjectIsRunningWithItsValues)
{
    TempDatabase t;
    insertProject(t.db(), sampleFields(QStringLiteral("K-1")));

    const QVector<QVariantList> rows = HyoushiShow(t.db(), false);
    ASSERT_EQ(rows.size(), 1);
    const QVariantList &r = rows.at(0);
    EXPECT_EQ(r.at(0).toString(), QStringLiteral("K-1"));
    EXPECT_EQ(r.at(3).toString(), QStringLiteral("空調更新工事"));
    EXPECT_EQ(r.at(5).toDate(), QDate(2024, 6, 1));
    EXPECT_EQ(r.at(6).toDate(), QDate(2024, 5, 31));
    EXPECT_EQ(r.at(7).toString(), QStringLiteral("足場あり\r\n夜間作業"));
    EXPECT_EQ(r.at(8).toInt(), 0);
    EXPECT_EQ(r.at(9).toString(), QStringLiteral(" "));
    // A blank company name is stored as the empty text, not as null.
    EXPECT_EQ(t.scalar(QStringLiteral("SELECT count(*) FROM T_ConstructionInformation WHERE CompanyName = ''")).toInt(), 1);
}

TEST(ProjectStore, NumberDifferingOnlyInLetterCaseIsRefusedAndNothingWritten)
{
    TempDatabase t;
    addProject(t, QStringLiteral("A-100"));
    EXPECT_EQ(insertProject(t.db(), sampleFields(QStringLiteral("a-100"))), QStringLiteral("A-100"))
        << "the database accepted a-100 beside A-100";
    EXPECT_EQ(t.scalar(QStringLiteral("SELECT count(*) FROM T_ConstructionInformation")).toInt(), 1);
    EXPECT_EQ(t.scalar(QStringLiteral("SELECT ConstructionSubject FROM T_ConstructionInformation")).toString(),
              QStringLiteral("配管工事"));
}

TEST(ProjectStore, UpdateChangesOnlyThatProjectAndNeverItsNumber)
{
    TempDatabase t;
    addProject(t, QStringLiteral("P-1"));
    addProject(t, QStringLiteral("P-2"));
    ProjectFields f = sampleFields(QStringLiteral("X-9"));  // the number in the fields is ignored
    updateProject(t.db(), QStringLiteral("P-1"), f, true);

    EXPECT_EQ(numbersOf(HyoushiShow(t.db(), false)), QStringList{"P-2"});
    const QVector<QVariantList> all = HyoushiShow(t.db(), true);
    ASSERT_EQ(numbersOf(all), (QStringList{"P-1", "P-2"}));
    EXPECT_EQ(all.at(0).at(2).toString(), QStringLiteral("北陸電機"));
    EXPECT_EQ(all.at(0).at(8).toInt(), 1);
    EXPECT_EQ(all.at(1).at(2).toString(), QStringLiteral("東和建設"));

    updateProject(t.db(), QStringLiteral("P-1"), f, false);
    EXPECT_EQ(numbersOf(HyoushiShow(t.db(), false)), (QStringList{"P-1", "P-2"}));
}

TEST(ProjectStore, DeletionRemovesEveryRowCarryingTheNumberAlsoOrphanedDetailRows)
{
    TempDatabase t;
    addProjectWithReports(t, QStringLiteral("D-1"));
    addProjectWithReports(t, QStringLiteral("D-2"));
    ASSERT_EQ(rowsInAllTables(t, QStringLiteral("D-1")), (QList<int>{1, 2, 3, 3, 3, 3}));

    EXPECT_TRUE(HyoushiDeleteCount(t.db(), QStringLiteral("D-1")));
    HyoushiDelete(t.db(), QStringLiteral("D-1"));

    EXPECT_EQ(rowsInAllTables(t, QStringLiteral("D-1")), (QList<int>{0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(rowsInAllTables(t, QStringLiteral("D-2")), (QList<int>{1, 2, 3, 3, 3, 3}));
    EXPECT_FALSE(HyoushiDeleteCount(t.db(), QStringLiteral("D-1")));
}

TEST(ProjectStore, DeletionThatFailsHalfWayLeavesAllSixTablesAsTheyWere)
{
    TempDatabase t;
    addProjectWithReports(t, QStringLiteral("D-1"));
    // The last of the six deletes fails for real.
    auto fault = std::make_unique<FaultInjector>(t.db(), QStringLiteral("T_UsingHeavyMachinery"),
                                                 FaultInjector::Kind::Delete, 1);
    try {
        HyoushiDelete(t.db(), QStringLiteral("D-1"));
        FAIL() << "the delete did not fail";
    } catch (const DbError &e) {
        // The engine's reason as it came, without a table's name in front of it.
        EXPECT_TRUE(e.text().contains(FaultInjector::message())) << e.text().toStdString();
        EXPECT_FALSE(e.text().contains(QStringLiteral("T_UsingHeavyMachinery:"))) << e.text().toStdString();
    }
    EXPECT_EQ(rowsInAllTables(t, QStringLiteral("D-1")), (QList<int>{1, 2, 3, 3, 3, 3}));

    // The connection is usable again afterwards and a later deletion goes through.
    fault.reset();
    HyoushiDelete(t.db(), QStringLiteral("D-1"));
    EXPECT_EQ(rowsInAllTables(t, QStringLiteral("D-1")), (QList<int>{0, 0, 0, 0, 0, 0}));
}

TEST(ProjectList, KeepsShowFinishedAndReturnsToTheSameProject)
{
    TempDatabase t;
    addProject(t, QStringLiteral("A"));
    addProject(t, QStringLiteral("B"), 1);
    addProject(t, QStringLiteral("C"));
    ProjectList list(t.db());
    list.setShowFinished(true);
    list.refresh();
    EXPECT_EQ(list.rows().count(), 3);
    EXPECT_EQ(list.currentNumber(), QStringLiteral("A"));

    list.refreshKeeping(QStringLiteral("C"));
    EXPECT_EQ(list.currentNumber(), QStringLiteral("C"));
    EXPECT_EQ(list.rows().count(), 3);

    t.exec(QStringLiteral("DELETE FROM T_ConstructionInformation WHERE ExecutionManagementNumber='C'"));
    list.refreshKeeping(QStringLiteral("C"));
    EXPECT_EQ(list.currentNumber(), QStringLiteral("A"));
}
