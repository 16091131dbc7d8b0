// The sample data: the same options give the same data, shaped as a site office's would be.
#include "db/db.h"
#include "app/demo_data.h"

#include <QCryptographicHash>
#include <QSet>
#include <QSqlRecord>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {
// Every field is fixed, the date included, so two databases made from these options can be
// compared. The values are kept small so each database is made quickly.
const DemoOptions Small{1, 3, QDate(2025, 6, 30)};

// A fingerprint of every table's content.
QByteArray contentHash(const QSqlDatabase &db)
{
    QCryptographicHash h(QCryptographicHash::Sha256);
    // Each table is read in an order fixed by its keys, so two equal databases yield their rows in
    // the same sequence.
    for (const char *sql : {"SELECT * FROM T_ConstructionInformation ORDER BY ExecutionManagementNumber",
                            "SELECT * FROM T_ConstructionSitelog ORDER BY NikkeiID",
                            "SELECT * FROM T_MrkLaborer ORDER BY NikkeiID, RomuId",
                            "SELECT * FROM T_OutsourcingLaborer ORDER BY NikkeiID, RomuId",
                            "SELECT * FROM T_ExistsQualificationPerson ORDER BY NikkeiID, RomuId",
                            "SELECT * FROM T_UsingHeavyMachinery ORDER BY NikkeiID, RomuId"}) {
        QSqlQuery q = runForwardQuery(db, QString::fromLatin1(sql));
        // Every value is hashed as text followed by the 0x1f separator, so neighbouring values
        // cannot run together: "ab","c" and "a","bc" give different hashes.
        while (nextRow(q))
            for (int c = 0; c < q.record().count(); ++c)
                h.addData(q.value(c).toString().toUtf8() + '\x1f');
    }
    return h.result();
}

// Makes a demo database in its own temporary folder, keeps the summary createDemoDatabase returns,
// and opens the database through a DataModule under the given name. Members are destroyed in
// reverse order, so the module goes before the folder is removed.
struct Made {
    QTemporaryDir dir;
    DemoSummary summary;
    std::unique_ptr<DataModule> module;
    explicit Made(const DemoOptions &o, const QString &name)
    {
        const DbSettings s{dir.filePath(QStringLiteral("demo.db")), QStringLiteral("KTB7390")};
        summary = createDemoDatabase(s, o);
        module = std::make_unique<DataModule>(s, name);
        module->open();
    }
    int count(const QString &sql) const
    {
        QSqlQuery q = runQuery(module->db(), sql);
        // Gives -1 when the query returns no row, a value none of the counts checked here can
        // equal.
        return q.next() ? q.value(0).toInt() : -1;
    }
};
}  // namespace

TEST(DemoData, SameOptionsGiveTheSameDatabase)
{
    // Two databases made separately from the same options must match value for value, not only in
    // their counts.
    Made a(Small, QStringLiteral("demo_a")), b(Small, QStringLiteral("demo_b"));
    EXPECT_EQ(contentHash(a.module->db()), contentHash(b.module->db()));
    EXPECT_EQ(a.summary.reports, b.summary.reports);
}

TEST(DemoData, HiddenListsOnlyWhenAskedAndTheRestUnchanged)
{
    DemoOptions full = Small;
    // The same options with the extra lists turned on, so any difference between the two databases
    // comes from this flag alone.
    full.qualifiedAndMachinery = true;
    Made plain(Small, QStringLiteral("demo_plain")), withLists(full, QStringLiteral("demo_lists"));
    EXPECT_GT(withLists.summary.qualified, 0);
    EXPECT_GT(withLists.summary.machinery, 0);
    // The summary's machinery figure is the number of rows actually written.
    EXPECT_EQ(withLists.count(QStringLiteral("SELECT count(*) FROM T_UsingHeavyMachinery")),
              withLists.summary.machinery);
    // The same reports and labour either way.
    EXPECT_EQ(plain.summary.reports, withLists.summary.reports);
    EXPECT_EQ(plain.summary.ownLabour, withLists.summary.ownLabour);
    EXPECT_EQ(plain.summary.subcontracted, withLists.summary.subcontracted);
}

TEST(DemoData, LooksLikeASiteOfficesData)
{
    Made m(Small, QStringLiteral("demo_shape"));
    // The summary's counts must agree with the rows in the tables.
    EXPECT_EQ(m.count(QStringLiteral("SELECT count(*) FROM T_ConstructionSitelog")), m.summary.reports);
    EXPECT_EQ(m.count(QStringLiteral("SELECT count(*) FROM T_MrkLaborer")), m.summary.ownLabour);
    // Qualified persons and machinery are shown nowhere, so the sample data has none.
    EXPECT_EQ(m.summary.qualified, 0);
    EXPECT_EQ(m.summary.machinery, 0);
    EXPECT_EQ(m.count(QStringLiteral("SELECT count(*) FROM T_ExistsQualificationPerson")), 0);
    EXPECT_EQ(m.count(QStringLiteral("SELECT count(*) FROM T_UsingHeavyMachinery")), 0);

    // Reports on working days only, one per project and day, with the editor's weather texts,
    // an author, a work type and a quantity.
    const QSet<QString> weathers = {"晴", "曇", "雨", "雪", "晴のち曇", "晴時々曇", "曇のち晴", "曇時々晴",
                                    "曇のち雨", "曇時々雨", "雨のち曇", "雨時々曇", "雪のち曇", "雪時々曇",
                                    "曇のち雪", "曇時々雪"};
    QSqlQuery q = runForwardQuery(m.module->db(), QStringLiteral("SELECT WorkingDate, Weather, InputMan, Kousyu, Suryou, "
                                                                 "Tani FROM T_ConstructionSitelog"));
    QSet<QString> seenWeather;
    while (nextRow(q)) {
        const QDate d = readDate(q.value(0));
        // Qt numbers Sunday as 7, so no report falls on a Sunday; Saturdays are allowed.
        ASSERT_NE(d.dayOfWeek(), 7) << d.toString(Qt::ISODate).toStdString();
        ASSERT_TRUE(weathers.contains(q.value(1).toString())) << q.value(1).toString().toStdString();
        seenWeather << q.value(1).toString();
        ASSERT_FALSE(q.value(2).toString().isEmpty());
        ASSERT_FALSE(q.value(3).toString().isEmpty());
        ASSERT_GT(q.value(4).toDouble(), 0);
    }
    // At least 12 of the 16 allowed texts appear, so the weather varies over the year rather than
    // repeating a few values.
    EXPECT_GE(seenWeather.size(), 12);
    // Counts the project and date pairs that have more than one report; there must be none.
    EXPECT_EQ(m.count(QStringLiteral("SELECT count(*) FROM (SELECT ExecutionManagementNumber, WorkingDate "
                                     "FROM T_ConstructionSitelog GROUP BY ExecutionManagementNumber, WorkingDate "
                                     "HAVING count(*) > 1)")),
              0);

    // Some workers on two sites on one day, a few days over eight regular hours, most days normal.
    EXPECT_GT(m.count(QStringLiteral("SELECT count(*) FROM (SELECT Laborer, WorkingDate FROM T_MrkLaborer "
                                     "GROUP BY Laborer, WorkingDate HAVING count(DISTINCT ExecutionManagementNumber) > 1)")),
              0);
    // A worker-day counts as over when its regular hours, summed across every site that day,
    // exceed 8.5.
    const int over = m.count(QStringLiteral("SELECT count(*) FROM (SELECT Laborer, WorkingDate FROM T_MrkLaborer "
                                            "GROUP BY Laborer, WorkingDate HAVING SUM(NormalTime) > 8.5)"));
    const int days = m.count(QStringLiteral("SELECT count(*) FROM (SELECT Laborer, WorkingDate FROM T_MrkLaborer "
                                            "GROUP BY Laborer, WorkingDate)"));
    EXPECT_GT(over, 0);
    // Fewer than one worker-day in fifty may be over. For example, with 120 worker-days, 2 over
    // passes (100 < 120) and 3 fails (150 ≥ 120).
    EXPECT_LT(over * 50, days) << "over eight hours is the exception";
    EXPECT_GT(m.count(QStringLiteral("SELECT count(*) FROM T_MrkLaborer WHERE OverTime > 0")), 0);
    // Subcontracted regular hours are whole numbers, so round(NormalTime) equals NormalTime on
    // every row.
    EXPECT_EQ(m.count(QStringLiteral("SELECT count(*) FROM T_OutsourcingLaborer WHERE NormalTime <> round(NormalTime)")), 0);

    // Detail rows carry their report's project and date.
    EXPECT_EQ(m.count(QStringLiteral("SELECT count(*) FROM T_MrkLaborer l, T_ConstructionSitelog s "
                                     "WHERE l.NikkeiID = s.NikkeiID AND (l.WorkingDate <> s.WorkingDate "
                                     "OR l.ExecutionManagementNumber <> s.ExecutionManagementNumber)")),
              0);
}
