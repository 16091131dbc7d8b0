// The transaction guard: the outermost guard owns the transaction, guards inside it are savepoints.
#include "db/db.h"
#include "support/refusing_trigger.h"
#include "support/temp_database.h"

#include <QSqlQuery>
#include <QStringList>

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
    refuseRows(t, QStringLiteral("T_MrkLaborer"), QStringLiteral("INSERT"), 2);  // the third row is refused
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
    QSqlQuery ids = runQuery(t.db(), QStringLiteral("SELECT NikkeiID FROM T_MrkLaborer ORDER BY NikkeiID"));
    QStringList kept;
    while (ids.next())
        kept << ids.value(0).toString();
    EXPECT_EQ(kept.join(QLatin1Char(',')), QStringLiteral("1,4"));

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
