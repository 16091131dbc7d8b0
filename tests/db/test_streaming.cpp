// Long reads on the encrypted file: forward-only results come row by row from the engine, a second
// connection reads the same file on another thread and can be stopped there, and older files get
// the current indexes when they are opened.
#include "db/db.h"
#include "db/dialect.h"
#include "db/schema.h"
#include "db/second_connection.h"
#include "support/temp_database.h"

#include <QSqlRecord>
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace {

// n labour rows with NikkeiID 1..n, made by the engine itself.
void fillLabour(TempDatabase &t, int n)
{
    t.exec(QStringLiteral("WITH RECURSIVE k(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM k WHERE i < ?) "
                          "INSERT INTO T_MrkLaborer (NikkeiID, WorkingDate, Laborer, RomuId, NormalTime) "
                          "SELECT i, '2024-09-' || substr('0' || (i % 28 + 1), -2), 'W' || (i % 500), 1, i % 9 "
                          "FROM k"),
           {n});
}

}  // namespace

TEST(Streaming, ForwardOnlyReadOfALargeResultReturnsEveryRowOnce)
{
    SKIP_ON_SERVER();
    TempDatabase t;
    const int n = 200000;
    fillLabour(t, n);

    QSqlQuery q = runForwardQuery(t.db(), QStringLiteral("SELECT NikkeiID, WorkingDate, NormalTime, Laborer, "
                                                         "NormalTime * 2 AS Twice FROM T_MrkLaborer ORDER BY NikkeiID"));
    EXPECT_EQ(q.size(), -1) << "a streamed result does not know its size";
    EXPECT_EQ(q.record().count(), 5);
    std::vector<char> seen(size_t(n) + 1, 0);
    int rows = 0;
    while (nextRow(q)) {
        const int id = q.value(0).toInt();
        ASSERT_GE(id, 1);
        ASSERT_LE(id, n);
        ASSERT_EQ(seen[size_t(id)], 0) << "row " << id << " came twice";
        seen[size_t(id)] = 1;
        ASSERT_EQ(id, rows + 1) << "rows come in the order asked for";
        if (rows == 0) {
            EXPECT_EQ(q.value(1).metaType().id(), QMetaType::QDate);
            EXPECT_EQ(q.value(3).toString(), QStringLiteral("W1"));
            EXPECT_DOUBLE_EQ(q.value(4).toDouble(), 2.0);
        }
        ++rows;
    }
    EXPECT_EQ(rows, n);
    EXPECT_FALSE(q.next()) << "the end stays the end";

    // The walk left no lock behind: the connection writes at once.
    t.exec(QStringLiteral("DELETE FROM T_MrkLaborer WHERE NikkeiID = 1"));

    // Empty results and moving to the last row.
    QSqlQuery empty = runForwardQuery(t.db(), QStringLiteral("SELECT NikkeiID FROM T_MrkLaborer WHERE NikkeiID < 0"));
    EXPECT_FALSE(nextRow(empty));
    QSqlQuery last = runForwardQuery(t.db(), QStringLiteral("SELECT NikkeiID FROM T_MrkLaborer ORDER BY NikkeiID"));
    ASSERT_TRUE(last.last());
    EXPECT_EQ(last.value(0).toInt(), n);
    EXPECT_FALSE(last.next());
}

TEST(Streaming, AFailingStatementFailsAtExecution)
{
    TempDatabase t;
    EXPECT_THROW(runForwardQuery(t.db(), QStringLiteral("SELECT nothing FROM T_Nowhere")), DbError);
}

TEST(Streaming, SecondConnectionReadsTheSameFileOnAnotherThreadAndCanBeStopped)
{
    SKIP_ON_SERVER();
    TempDatabase t;
    fillLabour(t, 50000);
    SecondConnection second(t.db());

    int count = 0;
    QString stoppedWith;
    std::atomic<bool> cancel{false};
    std::thread worker([&] {
        try {
            second.run([&](const QSqlDatabase &db) {
                QSqlQuery q = runForwardQuery(db, QStringLiteral("SELECT count(*) FROM T_MrkLaborer"));
                count = nextRow(q) ? q.value(0).toInt() : -1;
            });
            // A statement that would run for minutes stops once the flag is set.
            cancel = true;
            second.run([&](const QSqlDatabase &db) {
                runForwardQuery(db, QStringLiteral("SELECT count(*) FROM T_MrkLaborer a, T_MrkLaborer b"));
            }, &cancel);
        } catch (const DbError &e) {
            stoppedWith = e.text();
        }
    });
    worker.join();
    EXPECT_EQ(count, 50000);
    EXPECT_FALSE(stoppedWith.isEmpty());

    // The program's own connection is untouched by all this.
    EXPECT_EQ(t.scalar(QStringLiteral("SELECT count(*) FROM T_MrkLaborer")).toInt(), 50000);
}

TEST(Streaming, OlderFilesGetTheCurrentIndexesAndStatisticsWhenOpened)
{
    SKIP_ON_SERVER();
    TempDatabase t;
    // The indexes of the earliest files: by report, by project and by day alone.
    QSqlQuery existing = runQuery(t.db(), QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'index' "
                                                         "AND name LIKE 'IX_%'"));
    QStringList current;
    while (existing.next())
        current << existing.value(0).toString();
    for (const QString &name : current)
        t.exec(QStringLiteral("DROP INDEX %1").arg(name));
    for (const char *sql :
         {"CREATE INDEX IX_Sitelog_Project_Date ON T_ConstructionSitelog (ExecutionManagementNumber, WorkingDate)",
          "CREATE INDEX IX_Mrk_Nikkei ON T_MrkLaborer (NikkeiID)",
          "CREATE INDEX IX_Mrk_Project ON T_MrkLaborer (ExecutionManagementNumber)",
          "CREATE INDEX IX_Mrk_Date ON T_MrkLaborer (WorkingDate)",
          "CREATE INDEX IX_Outsourcing_Nikkei ON T_OutsourcingLaborer (NikkeiID)",
          "CREATE INDEX IX_Outsourcing_Project ON T_OutsourcingLaborer (ExecutionManagementNumber)",
          "CREATE INDEX IX_Outsourcing_Date ON T_OutsourcingLaborer (WorkingDate)"})
        t.exec(QString::fromLatin1(sql));
    t.exec(QStringLiteral("INSERT INTO T_MrkLaborer (NikkeiID, ExecutionManagementNumber, WorkingDate, Laborer) "
                          "VALUES (1, 'P', '2024-05-07', 'A')"));

    DataModule again(t.settings(), QStringLiteral("upgrade_check"));
    again.open();
    QSqlQuery q = runQuery(again.db(), QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'index' "
                                                      "AND name LIKE 'IX_%' ORDER BY name"));
    QStringList names;
    while (q.next())
        names << q.value(0).toString();
    QStringList expected;
    for (const QString &statement : programIndexStatements())
        expected << statement.section(QLatin1Char(' '), 2, 2);
    expected.sort();
    EXPECT_EQ(names, expected);
    // The new indexes come with the figures the engine chooses them by.
    QSqlQuery stats = runQuery(
        again.db(), QStringLiteral("SELECT count(*) FROM sqlite_stat1 WHERE idx = 'IX_Mrk_Project_Date'"));
    ASSERT_TRUE(stats.next());
    EXPECT_EQ(stats.value(0).toInt(), 1);
}
