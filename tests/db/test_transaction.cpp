// The transaction guard: the outermost guard owns the transaction, guards inside it are savepoints.
#include "db/db.h"
#include "support/temp_database.h"

#include <gtest/gtest.h>

namespace {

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
    t.exec(QStringLiteral("CREATE TRIGGER refuse BEFORE INSERT ON T_MrkLaborer WHEN NEW.NikkeiID = 3 "
                          "BEGIN SELECT RAISE(ABORT, 'refused'); END"));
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
            EXPECT_TRUE(e.text().contains(QStringLiteral("refused")));
        }
        {
            Transaction again(t.db());  // the same nesting level works again after a failure
            EXPECT_TRUE(again.isNested());
            addLaborer(t, 4);
            again.commit();
        }
        outer.commit();
    }
    EXPECT_EQ(t.scalar(QStringLiteral("SELECT group_concat(NikkeiID) FROM T_MrkLaborer")).toString(),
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
