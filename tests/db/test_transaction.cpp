// The transaction guard: the outermost guard owns the transaction, guards inside it are savepoints;
// and the fault injector that the save tests use to fail a write half-way.
#include "db/db.h"
#include "support/fault_injector.h"
#include "support/temp_database.h"

#include <QSqlQuery>
#include <QStringList>

#include <gtest/gtest.h>

namespace {

// The ids of the stored labour rows in order, as "1,4".
QString laborerIds(TempDatabase &t)
{
    QSqlQuery q = runQuery(t.db(), QStringLiteral("SELECT NikkeiID FROM T_MrkLaborer ORDER BY NikkeiID"));
    QStringList ids;
    while (q.next())
        ids << q.value(0).toString();
    return ids.join(QLatin1Char(','));
}

int laborers(TempDatabase &t)
{
    return t.scalar(QStringLiteral("SELECT count(*) FROM T_MrkLaborer")).toInt();
}

void addLaborer(TempDatabase &t, int id)
{
    t.exec(QStringLiteral("INSERT INTO T_MrkLaborer (NikkeiID, Laborer) VALUES (?, 'a')"), {id});
}

}  // namespace

TEST(Transaction, AStepCommittedInsideGoesWhenTheOuterTransactionIsRolledBack)
{
    TempDatabase t;
    {
        Transaction outer(t.db());
        EXPECT_FALSE(outer.isNested());
        addLaborer(t, 1);
        {
            Transaction step(t.db());
            EXPECT_TRUE(step.isNested());
            addLaborer(t, 2);
            step.commit();
        }
        EXPECT_TRUE(inTransaction(t.db()));
        EXPECT_EQ(laborers(t), 2);
    }  // not committed
    EXPECT_FALSE(inTransaction(t.db()));
    EXPECT_EQ(laborers(t), 0);
}

TEST(Transaction, AFailedStepIsUndoneAloneAndTheOuterTransactionGoesOn)
{
    TempDatabase t;
    FaultInjector fault(t.db(), QStringLiteral("T_MrkLaborer"), FaultInjector::Kind::Insert, 3);  // the third row
    {
        Transaction outer(t.db());
        addLaborer(t, 1);
        try {
            Transaction step(t.db());
            addLaborer(t, 2);
            addLaborer(t, 3);
            step.commit();
            FAIL() << "the step should have failed";
        } catch (const DbError &e) {
            EXPECT_TRUE(e.text().contains(FaultInjector::message()));
        }
        {
            Transaction again(t.db());  // the same nesting level works again after a failure
            EXPECT_TRUE(again.isNested());
            addLaborer(t, 4);
            again.commit();
        }
        outer.commit();
    }
    EXPECT_EQ(laborerIds(t),
              QStringLiteral("1,4"));

    // With no transaction open the next guard is an outer one again.
    Transaction next(t.db());
    EXPECT_FALSE(next.isNested());
}

TEST(Transaction, GuardsOfTwoConnectionsDoNotNestIntoEachOther)
{
    TempDatabase a, b;
    Transaction ta(a.db());
    Transaction tb(b.db());
    EXPECT_FALSE(tb.isNested());
    addLaborer(b, 1);
    tb.commit();
    EXPECT_EQ(laborers(b), 1);
}

TEST(FaultInjector, TheNthRowFailsAndAFailedMultiRowWriteLeavesTheDataAsItWas)
{
    TempDatabase t;
    addLaborer(t, 1);
    const auto stored = [&t] {
        return laborerIds(t);
    };
    {
        FaultInjector fault(t.db(), QStringLiteral("T_MrkLaborer"), FaultInjector::Kind::Insert, 3);
        try {
            Transaction save(t.db());
            t.exec(QStringLiteral("DELETE FROM T_MrkLaborer"));
            for (int id = 10; id < 15; ++id)
                addLaborer(t, id);
            save.commit();
            FAIL() << "the third insert should have failed";
        } catch (const DbError &e) {
            EXPECT_TRUE(e.text().contains(FaultInjector::message())) << e.text().toStdString();
        }
        EXPECT_EQ(stored(), QStringLiteral("1"));

        // Outside a transaction the rows before the Nth stay, the Nth and later ones fail.
        addLaborer(t, 2);
        addLaborer(t, 3);
        EXPECT_EQ(fault.passed(), 2);
        EXPECT_THROW(addLaborer(t, 4), DbError);
        EXPECT_THROW(addLaborer(t, 5), DbError);
        // Other kinds and tables are not touched.
        t.exec(QStringLiteral("UPDATE T_MrkLaborer SET Laborer = 'b'"));
        t.exec(QStringLiteral("INSERT INTO T_OutsourcingLaborer (NikkeiID) VALUES (1)"));
    }
    addLaborer(t, 6);  // gone with the injector
    EXPECT_EQ(stored(), QStringLiteral("1,2,3,6"));

    FaultInjector deletes(t.db(), QStringLiteral("T_MrkLaborer"), FaultInjector::Kind::Delete, 2);
    EXPECT_THROW(t.exec(QStringLiteral("DELETE FROM T_MrkLaborer")), DbError);  // one statement, all or nothing
    EXPECT_EQ(stored(), QStringLiteral("1,2,3,6"));
}
