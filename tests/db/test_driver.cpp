// The encrypted database driver: values of every type round-trip, results can be walked and
// shown, transactions hold, and files that are not ours (or not for this password) are refused.

#include "db/db.h"
#include "db/sqlcipher_driver.h"
#include "support/temp_database.h"

#include <QFile>
#include <QSqlError>
#include <QSqlQueryModel>
#include <QSqlRecord>
#include <gtest/gtest.h>

TEST(Driver, ValuesOfEveryTypeRoundTrip)
{
    SKIP_ON_SERVER();
    TempDatabase t;
    t.exec(QStringLiteral("INSERT INTO T_ConstructionSitelog (ExecutionManagementNumber, WorkingDate, InputMan, "
                          "Weather, WorkingStart, OverWorkingFlg, Suryou, Tani, WorkDetail) "
                          "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)"),
           {QStringLiteral("K-001"), QDate(2024, 9, 5), QStringLiteral("山田　太郎"), QString(), QTime(8, 5),
            2147483647, 12.75, QVariant(QMetaType::fromType<QString>()), QStringLiteral("足場組立,\"資材 搬入\"")});

    QSqlQuery q = runQuery(t.db(), QStringLiteral(
        "SELECT ExecutionManagementNumber, WorkingDate, InputMan, Weather, WorkingStart, OverWorkingFlg, Suryou, "
        "Tani, WorkDetail, WorkingEnd FROM T_ConstructionSitelog"));
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.value(0).toString(), QStringLiteral("K-001"));
    EXPECT_EQ(q.value(1).metaType().id(), QMetaType::QDate);
    EXPECT_EQ(q.value(1).toDate(), QDate(2024, 9, 5));
    EXPECT_EQ(q.value(2).toString(), QStringLiteral("山田　太郎"));
    EXPECT_FALSE(q.isNull(3)) << "a blank text is stored as the empty string, not as null";
    EXPECT_EQ(q.value(3).toString(), QString());
    EXPECT_EQ(q.value(4).toTime(), QTime(8, 5));
    EXPECT_EQ(readInt(q.value(5)), 2147483647);
    EXPECT_DOUBLE_EQ(q.value(6).toDouble(), 12.75);
    EXPECT_TRUE(q.isNull(7));
    EXPECT_EQ(q.value(8).toString(), QStringLiteral("足場組立,\"資材 搬入\""));
    EXPECT_TRUE(q.isNull(9));
    EXPECT_EQ(q.value(9).metaType().id(), QMetaType::QTime) << "a null keeps the column's type";
    EXPECT_FALSE(readTime(q.value(9)).isValid());

    // Stored forms: dates and times as zero-padded text, so that text order is time order.
    EXPECT_EQ(t.scalar(QStringLiteral("SELECT WorkingDate || '|' || WorkingStart FROM T_ConstructionSitelog")).toString(),
              QStringLiteral("2024-09-05|08:05"));
}

TEST(Driver, DateTimeParametersAreRefusedAsAmbiguous)
{
    SKIP_ON_SERVER();
    TempDatabase t;
    EXPECT_THROW(t.exec(QStringLiteral("INSERT INTO T_MrkLaborer (WorkingDate) VALUES (?)"),
                        {QDateTime(QDate(2024, 1, 1), QTime(9, 0))}),
                 DbError);
    EXPECT_EQ(t.scalar(QStringLiteral("SELECT count(*) FROM T_MrkLaborer")).toInt(), 0);
}

TEST(Driver, ResultsWalkBothWaysSeekAndShowInAModel)
{
    SKIP_ON_SERVER();
    TempDatabase t;
    for (int i = 1; i <= 3; ++i)
        t.exec(QStringLiteral("INSERT INTO T_MrkLaborer (NikkeiID, Laborer, NormalTime) VALUES (?, ?, ?)"),
               {i, QStringLiteral("作業員%1").arg(i), 8.0});
    QSqlQuery q = runQuery(t.db(), QStringLiteral("SELECT NikkeiID, Laborer FROM T_MrkLaborer ORDER BY NikkeiID"));
    EXPECT_EQ(q.size(), 3);
    ASSERT_TRUE(q.last());
    EXPECT_EQ(q.value(0).toInt(), 3);
    ASSERT_TRUE(q.previous());
    EXPECT_EQ(q.value(0).toInt(), 2);
    ASSERT_TRUE(q.seek(0));
    EXPECT_EQ(q.value(1).toString(), QStringLiteral("作業員1"));
    EXPECT_FALSE(q.seek(3));
    EXPECT_EQ(q.record().fieldName(1), QStringLiteral("Laborer"));

    QSqlQueryModel model;
    model.setQuery(runQuery(t.db(), QStringLiteral("SELECT NikkeiID, Laborer FROM T_MrkLaborer ORDER BY NikkeiID")));
    EXPECT_EQ(model.columnCount(), 2);
    EXPECT_EQ(model.rowCount(), 3);
    EXPECT_EQ(model.data(model.index(2, 1)).toString(), QStringLiteral("作業員3"));
}

TEST(Driver, NamedPlaceholderUsedTwiceAndLastInsertId)
{
    SKIP_ON_SERVER();
    TempDatabase t;
    QSqlQuery q(t.db());
    ASSERT_TRUE(q.prepare(QStringLiteral("INSERT INTO T_ConstructionSitelog (ExecutionManagementNumber, Kousyu) "
                                         "VALUES (:n, :n)")));
    q.bindValue(QStringLiteral(":n"), QStringLiteral("P-1"));
    ASSERT_TRUE(q.exec()) << q.lastError().text().toStdString();
    const qlonglong first = q.lastInsertId().toLongLong();
    ASSERT_TRUE(q.exec());
    EXPECT_GT(q.lastInsertId().toLongLong(), first) << "report ids grow";
    EXPECT_EQ(t.scalar(QStringLiteral("SELECT count(*) FROM T_ConstructionSitelog WHERE Kousyu = 'P-1'")).toInt(), 2);
}

TEST(Driver, OneStatementPerExecution)
{
    SKIP_ON_SERVER();
    TempDatabase t;
    EXPECT_THROW(t.exec(QStringLiteral("DELETE FROM T_MrkLaborer; DROP TABLE T_MrkLaborer")), DbError);
    EXPECT_EQ(t.scalar(QStringLiteral("SELECT count(*) FROM sqlite_master WHERE name = 'T_MrkLaborer'")).toInt(), 1);
}

TEST(Driver, TransactionThatFailsHalfWayLeavesNothing)
{
    SKIP_ON_SERVER();
    TempDatabase t;
    t.exec(QStringLiteral("CREATE TRIGGER refuse BEFORE INSERT ON T_OutsourcingLaborer "
                          "BEGIN SELECT RAISE(ABORT, 'refused'); END"));
    try {
        Transaction tx(t.db());
        t.exec(QStringLiteral("INSERT INTO T_MrkLaborer (NikkeiID, Laborer) VALUES (1, 'a')"));
        t.exec(QStringLiteral("INSERT INTO T_OutsourcingLaborer (NikkeiID, Laborer) VALUES (1, 'b')"));
        tx.commit();
        FAIL() << "the second insert should have failed";
    } catch (const DbError &e) {
        EXPECT_TRUE(e.text().contains(QStringLiteral("refused")));
    }
    EXPECT_EQ(t.scalar(QStringLiteral("SELECT count(*) FROM T_MrkLaborer")).toInt(), 0);

    {
        Transaction tx(t.db());
        t.exec(QStringLiteral("INSERT INTO T_MrkLaborer (NikkeiID, Laborer) VALUES (2, 'c')"));
        tx.commit();
    }
    EXPECT_EQ(t.scalar(QStringLiteral("SELECT count(*) FROM T_MrkLaborer")).toInt(), 1);
}
