/*
 * Tests the report store routines and ReportList against the fixture database: insert, update and
 * read of one report, the two sort orders, and what showing a list does for a project with no
 * report. It also covers walking to a named report, counting, failed reads, and nesting in a
 * caller's transaction. ReportList is built for a project; NikkeiShow() reads it into its record
 * set and returns an empty string or a message, and records() exposes the rows and their cursor.
 * Ids come from addReport, and snapshot() or direct counts through tdb confirm what was written.
 */
#include "report_fixture.h"

#include "reports/report_list.h"
#include "support/fixed_clock.h"

namespace {

class ReportStore : public ReportFixture {
protected:
    // (date, work type) of every row of the list, in order.
    static QStringList order(const RecordSet &r)
    {
        // Each row as "date worktype", such as "2024/05/02 C", with the date as the list displays
        // it.
        QStringList out;
        for (int i = 0; i < r.count(); ++i)
            out << RecordSet::displayText(r.value(i, QStringLiteral("WorkingDate"))) + QLatin1Char(' ') +
                       r.value(i, QStringLiteral("Kousyu")).toString();
        return out;
    }
};

}  // namespace

TEST_F(ReportStore, InsertKeepsHoursAndMinutesAndReadsBackEveryValue)
{
    Report r = firstReport(QStringLiteral("P1"), QDate(2024, 5, 1));
    // Seconds are given here but read back dropped: 8:15:42 comes back as 8:15.
    r.WorkingStart = QTime(8, 15, 42);
    r.WorkingEnd = QTime(17, 5, 59);
    r.OverWorkingStart = QTime(17, 30);
    r.OverWorkingEnd = QTime(19, 0);
    r.WorkingPlanDate = QDate(2024, 5, 3);
    r.Suryou = 3.5;
    r.Kousyu = QStringLiteral("土工");
    // A detail text with a comma and quotes, to show such text is read back unchanged.
    r.WorkDetail = QStringLiteral("足場組立,\"資材 搬入\"");
    const int id = NikkeiInsert(db(), r);
    EXPECT_GT(id, 0);
    EXPECT_GT(NikkeiInsert(db(), r), id);  // ids grow with every insert

    const std::optional<Report> back = readReport(db(), id);
    ASSERT_TRUE(back);
    Report expected = r;
    expected.NikkeiID = id;
    expected.WorkingStart = QTime(8, 15);
    expected.WorkingEnd = QTime(17, 5);
    EXPECT_EQ(*back, expected);
    // An id with no row reads back as an empty optional.
    EXPECT_FALSE(readReport(db(), id + 100));

    const QVector<Report> listed = selectReports(db(), QStringLiteral("P1"), SortByDate);
    // Two reports, since the same report was inserted twice above.
    ASSERT_EQ(listed.size(), 2);
    EXPECT_EQ(listed.front(), expected);

    // Blank texts are stored as empty strings, not NULL.
    EXPECT_EQ(tdb.scalar(QStringLiteral("SELECT COUNT(*) FROM T_ConstructionSitelog WHERE InputMan = '' "
                                        "AND Weather = '' AND Tani = '' AND NextWorkSchedule = ''"))
                  .toInt(),
              2);
}

TEST_F(ReportStore, UpdateWritesEveryValueOfThatReportOnly)
{
    const int a = addReport(QStringLiteral("P1"), QDate(2024, 5, 1));
    const int b = addReport(QStringLiteral("P1"), QDate(2024, 5, 2));
    Report r = *readReport(db(), a);
    r.WorkingDate = QDate(2024, 6, 1);
    r.InputMan = QStringLiteral("佐藤");
    r.Weather = QString();  // a null text is stored as the empty text
    r.Suryou = 12.25;
    r.OverWorkingFlg = 1;
    r.OverWorkingEnd = QTime(20, 30, 15);
    r.WorkingPlanDate = QDate();  // no planned date
    // A text of two quote marks is stored as written, not turned into an empty text.
    r.NextWorkSchedule = QStringLiteral("\"\"");
    const Report untouched = *readReport(db(), b);

    EXPECT_TRUE(updateReport(db(), r));
    Report expected = r;
    expected.Weather = QStringLiteral("");
    expected.OverWorkingEnd = QTime(20, 30);
    EXPECT_EQ(*readReport(db(), a), expected);
    EXPECT_EQ(*readReport(db(), b), untouched);
    EXPECT_EQ(tdb.scalar(QStringLiteral("SELECT COUNT(*) FROM T_ConstructionSitelog WHERE Weather = ''")).toInt(), 1);
    EXPECT_EQ(tdb.scalar(QStringLiteral("SELECT COUNT(*) FROM T_ConstructionSitelog WHERE WorkingPlanDate IS NULL"))
                  .toInt(),
              1);

    r.NikkeiID = b + 100;  // no such report: nothing written
    EXPECT_FALSE(updateReport(db(), r));
    // Still two rows: the failed update added none.
    EXPECT_EQ(tdb.scalar(QStringLiteral("SELECT COUNT(*) FROM T_ConstructionSitelog")).toInt(), 2);
}

TEST_F(ReportStore, ListRowsAreReadAsReports)
{
    const int a = addReport(QStringLiteral("P1"), QDate(2024, 5, 1), QStringLiteral("土工"));
    ReportList list(db(), QStringLiteral("P1"));
    list.NikkeiShow();
    EXPECT_EQ(list.currentReport(), *readReport(db(), a));
    EXPECT_EQ(list.report(0).Kousyu, QStringLiteral("土工"));
    EXPECT_EQ(list.report(1).NikkeiID, 0);  // outside the list
    EXPECT_EQ(list.records().columns(), reportListColumns());
}

TEST_F(ReportStore, SortOrdersPutTheNewestFirst)
{
    // P1 has four reports, two on 2024-05-02 and two of type C; the P2 report must never appear in
    // P1's list.
    addReport(QStringLiteral("P1"), QDate(2024, 5, 1), QStringLiteral("B"));
    addReport(QStringLiteral("P1"), QDate(2024, 5, 2), QStringLiteral("A"));
    addReport(QStringLiteral("P1"), QDate(2024, 5, 2), QStringLiteral("C"));
    addReport(QStringLiteral("P1"), QDate(2024, 4, 30), QStringLiteral("C"));
    addReport(QStringLiteral("P2"), QDate(2024, 5, 3), QStringLiteral("Z"));

    const struct {
        int sort;
        QStringList expected;
    } cases[] = {
        {SortByDate, {"2024/05/02 C", "2024/05/02 A", "2024/05/01 B", "2024/04/30 C"}},
        {SortByKousyu, {"2024/05/02 C", "2024/04/30 C", "2024/05/01 B", "2024/05/02 A"}},
    };
    for (const auto &c : cases) {
        ReportList list(db(), QStringLiteral("P1"), c.sort);
        EXPECT_EQ(list.NikkeiShow(), QString());
        // By date, the tie on 2024/05/02 puts C before A; by work type, C comes before B and B
        // before A, each type newest first.
        EXPECT_EQ(order(list.records()), c.expected) << c.sort;
        // Whichever order is used, the cursor starts on the first row.
        EXPECT_EQ(list.records().currentRow(), 0);
    }
}

TEST_F(ReportStore, ShowingAProjectWithoutReportsCreatesExactlyOneFirstReport)
{
    // Without its project no report is made: the list stays empty and says why.
    ReportList gone(db(), QStringLiteral("P1"));
    EXPECT_EQ(gone.NikkeiShow(), projectGoneMessage(QStringLiteral("P1")));
    EXPECT_TRUE(gone.projectGone());
    EXPECT_EQ(gone.records().count(), 0);
    EXPECT_EQ(tdb.scalar(QStringLiteral("SELECT COUNT(*) FROM T_ConstructionSitelog")).toInt(), 0);

    // The project is stored as 'p1' in lower case, yet the list for P1 finds it and creates its
    // report.
    tdb.exec(QStringLiteral("INSERT INTO T_ConstructionInformation (ExecutionManagementNumber) VALUES ('p1')"));
    // The clock is fixed at 2024-05-31 23:30:15, so the new report is dated that day and planned
    // for the next, 2024-06-01.
    const FixedClock clock(QDateTime(QDate(2024, 5, 31), QTime(23, 30, 15)));
    ReportList list(db(), QStringLiteral("P1"));
    EXPECT_EQ(list.NikkeiShow(), QString());
    EXPECT_EQ(list.NikkeiShow(), QString());  // a second read finds it and creates no other

    EXPECT_EQ(tdb.scalar(QStringLiteral("SELECT COUNT(*) FROM T_ConstructionSitelog")).toInt(), 1);
    const RecordSet &r = list.records();
    ASSERT_EQ(r.count(), 1);
    EXPECT_EQ(r.currentRow(), 0);
    // The new report carries the number as the list was asked for, P1, not as it is stored.
    EXPECT_EQ(r.current("ExecutionManagementNumber").toString(), QStringLiteral("P1"));
    EXPECT_EQ(r.current("WorkingDate").toDate(), QDate(2024, 5, 31));
    EXPECT_EQ(r.current("WorkingPlanDate").toDate(), QDate(2024, 6, 1));
    EXPECT_EQ(r.current("WorkingStart").toTime(), QTime(8, 0));
    EXPECT_EQ(r.current("WorkingEnd").toTime(), QTime(17, 0));
    EXPECT_EQ(r.current("OverWorkingStart").toTime(), QTime(17, 0));
    EXPECT_EQ(r.current("OverWorkingEnd").toTime(), QTime(17, 0));
    EXPECT_EQ(r.current("OverWorkingFlg").toInt(), 0);
    EXPECT_EQ(r.current("Suryou").toDouble(), 0.0);
    // Text fields hold empty strings, not null variants.
    for (const char *text : {"InputMan", "Weather", "Tani", "WorkDetail", "Kousyu", "Syubetu", "Saibetu",
                             "NextWorkSchedule"})
        EXPECT_EQ(r.current(text), QVariant(QString())) << text;
}

TEST_F(ReportStore, ShowingReturnsToTheEditorsReport)
{
    addReport(QStringLiteral("P1"), QDate(2024, 5, 1));
    const int middle = addReport(QStringLiteral("P1"), QDate(2024, 5, 2));
    addReport(QStringLiteral("P1"), QDate(2024, 5, 3));
    ReportList list(db(), QStringLiteral("P1"));

    // Names the middle report, which is row 1 of three listed newest first.
    list.NikkeiShow(QString::number(middle));
    EXPECT_EQ(list.currentNikkeiId(), QString::number(middle));
    EXPECT_EQ(list.records().currentRow(), 1);

    // A report that is gone: the walk stops on the last row with the end marker set.
    list.NikkeiShow(QStringLiteral("9999"));
    EXPECT_EQ(list.records().currentRow(), 2);
    EXPECT_TRUE(list.records().atEnd());
}

TEST_F(ReportStore, CountIsTrueForExactlyOneReportAndLeavesThatProjectsListOnItsFirstRow)
{
    addReport(QStringLiteral("ONE"), QDate(2024, 5, 1));
    addReport(QStringLiteral("TWO"), QDate(2024, 5, 1));
    addReport(QStringLiteral("TWO"), QDate(2024, 5, 2));
    ReportList list(db(), QStringLiteral("TWO"));
    list.NikkeiShow();
    // Moves the cursor off the first row, to see that counting puts it back.
    list.records().setCurrentRow(1);

    // A project with no report counts as false and, unlike showing, creates none.
    EXPECT_EQ(list.NikkeiCount(QStringLiteral("NONE")), false);
    EXPECT_EQ(list.records().count(), 0);  // counting creates no report
    EXPECT_EQ(list.NikkeiCount(QStringLiteral("ONE")), true);
    // Two reports is also false; only exactly one is true.
    EXPECT_EQ(list.NikkeiCount(QStringLiteral("TWO")), false);
    EXPECT_EQ(list.records().count(), 2);
    EXPECT_EQ(list.records().currentRow(), 0);
    EXPECT_TRUE(list.records().atStart());
    EXPECT_EQ(tdb.scalar(QStringLiteral("SELECT COUNT(*) FROM T_ConstructionSitelog")).toInt(), 3);
}

TEST_F(ReportStore, AFailedReadIsReportedAndCreatesNoReport)
{
    // Renaming the table makes every read of reports fail.
    tdb.exec(QStringLiteral("ALTER TABLE T_ConstructionSitelog RENAME TO T_Gone"));
    ReportList list(db(), QStringLiteral("P1"));
    const QString msg = QStringLiteral("無効な状態　データベース接続が無効です。\n");
    EXPECT_EQ(list.NikkeiShow(), msg);
    // Counting gives no answer at all, which differs from false, and the failure message can still
    // be read afterwards.
    EXPECT_EQ(list.NikkeiCount(QStringLiteral("P1")), std::nullopt);
    EXPECT_EQ(list.readFailedMessage(), msg);
    EXPECT_THROW(reportExists(db(), 1), DbError);
    EXPECT_EQ(list.records().count(), 0);
    // The renamed table is still empty: the failed show created no first report.
    EXPECT_EQ(tdb.scalar(QStringLiteral("SELECT COUNT(*) FROM T_Gone")).toInt(), 0);
}

TEST_F(ReportStore, StoreRoutinesInsideTheCallersTransactionRollBackWithIt)
{
    const int a = addReport(QStringLiteral("P1"), QDate(2024, 5, 1));
    const int b = addReport(QStringLiteral("P1"), QDate(2024, 5, 2));
    addDetailRows(a, QStringLiteral("P1"));
    addDetailRows(b, QStringLiteral("P1"));
    const QString before = snapshot();
    {
        // The transaction is never committed; leaving the block discards everything done inside
        // it.
        Transaction save(db());
        deleteReportWithDetails(db(), a);  // its own unit of work, nested into the caller's
        deleteReportWithDetails(db(), b);
        NikkeiInsert(db(), firstReport(QStringLiteral("P1"), QDate(2024, 5, 3)));
        // Inside the transaction the deletes are already seen by reads on the same connection.
        EXPECT_EQ(reports(a), 0);
        EXPECT_FALSE(readReport(db(), b));
    }  // the caller gives up: nothing of it stays
    EXPECT_EQ(snapshot(), before);
}
