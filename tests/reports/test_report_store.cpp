#include "report_fixture.h"

#include "reports/report_list.h"

namespace {

class ReportStore : public ReportFixture {
protected:
    // (date, work type) of every row of the list, in order.
    static QStringList order(const RecordSet &r)
    {
        QStringList out;
        for (int i = 0; i < r.count(); ++i)
            out << RecordSet::displayText(r.value(i, QStringLiteral("WorkingDate"))) + QLatin1Char(' ') +
                       r.value(i, QStringLiteral("Kousyu")).toString();
        return out;
    }
};

}  // namespace

TEST_F(ReportStore, InsertKeepsTheDateAndHoursAndMinutesOnly)
{
    NikkeiInsert(db(), QStringLiteral("P1"), QDateTime(QDate(2024, 5, 1), QTime(13, 45, 12)), QString(),
                 QString(), 3, QString(), QString(), QDateTime(QDate(2020, 1, 1), QTime(8, 15, 42)),
                 QDateTime(QDate(2020, 1, 1), QTime(17, 5, 59)), QDateTime(QDate(2020, 1, 1), QTime(17, 30)),
                 QDateTime(QDate(2020, 1, 1), QTime(19, 0)), QDateTime(QDate(2024, 5, 2), QTime(9, 0)),
                 QString(), QString(), QString(), QString());
    const QVector<QVariantList> rows = selectReports(db(), QStringLiteral("P1"), SortByDate);
    ASSERT_EQ(rows.size(), 1);
    const QStringList &c = reportListColumns();
    const QVariantList &r = rows.front();
    EXPECT_EQ(r.at(c.indexOf("WorkingDate")).toDate(), QDate(2024, 5, 1));
    EXPECT_EQ(r.at(c.indexOf("WorkingStart")).toTime(), QTime(8, 15));
    EXPECT_EQ(r.at(c.indexOf("WorkingEnd")).toTime(), QTime(17, 5));
    EXPECT_EQ(r.at(c.indexOf("WorkingPlanDate")).toDate(), QDate(2024, 5, 2));
    EXPECT_EQ(r.at(c.indexOf("Suryou")).toDouble(), 3.0);
    EXPECT_EQ(r.at(c.indexOf("OverWorkingFlg")).toInt(), 0);
    // Blank texts are stored as empty strings, not NULL.
    EXPECT_EQ(tdb.scalar(QStringLiteral("SELECT COUNT(*) FROM T_ConstructionSitelog WHERE InputMan = '' "
                                        "AND Weather = '' AND Kousyu = '' AND NextWorkSchedule = ''"))
                  .toInt(),
              1);
}

TEST_F(ReportStore, SortOrdersPutTheNewestFirst)
{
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
        ReportList list(db(), prompter, QStringLiteral("P1"), c.sort);
        list.NikkeiShow();
        EXPECT_EQ(order(list.records()), c.expected) << c.sort;
        EXPECT_EQ(list.records().currentRow(), 0);
    }
    EXPECT_TRUE(prompter.texts().isEmpty());
}

TEST_F(ReportStore, ShowingAProjectWithoutReportsCreatesExactlyOneFirstReport)
{
    ReportList list(db(), prompter, QStringLiteral("P1"));
    list.setClock([] { return QDateTime(QDate(2024, 5, 31), QTime(23, 30, 15)); });
    list.NikkeiShow();
    list.NikkeiShow();  // a second read finds it and creates no other

    EXPECT_EQ(tdb.scalar(QStringLiteral("SELECT COUNT(*) FROM T_ConstructionSitelog")).toInt(), 1);
    const RecordSet &r = list.records();
    ASSERT_EQ(r.count(), 1);
    EXPECT_EQ(r.currentRow(), 0);
    EXPECT_EQ(r.current("ExecutionManagementNumber").toString(), QStringLiteral("P1"));
    EXPECT_EQ(r.current("WorkingDate").toDate(), QDate(2024, 5, 31));
    EXPECT_EQ(r.current("WorkingPlanDate").toDate(), QDate(2024, 6, 1));
    EXPECT_EQ(r.current("WorkingStart").toTime(), QTime(8, 0));
    EXPECT_EQ(r.current("WorkingEnd").toTime(), QTime(17, 0));
    EXPECT_EQ(r.current("OverWorkingStart").toTime(), QTime(17, 0));
    EXPECT_EQ(r.current("OverWorkingEnd").toTime(), QTime(17, 0));
    EXPECT_EQ(r.current("OverWorkingFlg").toInt(), 0);
    EXPECT_EQ(r.current("Suryou").toDouble(), 0.0);
    for (const char *text : {"InputMan", "Weather", "Tani", "WorkDetail", "Kousyu", "Syubetu", "Saibetu",
                             "NextWorkSchedule"})
        EXPECT_EQ(r.current(text), QVariant(QString())) << text;
    EXPECT_TRUE(prompter.texts().isEmpty());
}

TEST_F(ReportStore, ShowingReturnsToTheEditorsReport)
{
    addReport(QStringLiteral("P1"), QDate(2024, 5, 1));
    const int middle = addReport(QStringLiteral("P1"), QDate(2024, 5, 2));
    addReport(QStringLiteral("P1"), QDate(2024, 5, 3));
    ReportList list(db(), prompter, QStringLiteral("P1"));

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
    ReportList list(db(), prompter, QStringLiteral("TWO"));
    list.NikkeiShow();
    list.records().setCurrentRow(1);

    EXPECT_FALSE(list.NikkeiCount(QStringLiteral("NONE")));
    EXPECT_EQ(list.records().count(), 0);  // counting creates no report
    EXPECT_TRUE(list.NikkeiCount(QStringLiteral("ONE")));
    EXPECT_FALSE(list.NikkeiCount(QStringLiteral("TWO")));
    EXPECT_EQ(list.records().count(), 2);
    EXPECT_EQ(list.records().currentRow(), 0);
    EXPECT_TRUE(list.records().atStart());
    EXPECT_EQ(tdb.scalar(QStringLiteral("SELECT COUNT(*) FROM T_ConstructionSitelog")).toInt(), 3);
}

TEST_F(ReportStore, AFailedReadIsReportedAndCreatesNoReport)
{
    tdb.exec(QStringLiteral("ALTER TABLE T_ConstructionSitelog RENAME TO T_Gone"));
    ReportList list(db(), prompter, QStringLiteral("P1"));
    list.NikkeiShow();
    EXPECT_FALSE(list.NikkeiCount(QStringLiteral("P1")));
    EXPECT_EQ(NikkeiDeleteCount(db(), prompter, QStringLiteral("1")), RowPresence::Failed);
    const QString msg = QStringLiteral("無効な状態　データベース接続が無効です。\n");
    EXPECT_EQ(prompter.messages(), (QStringList{msg, msg, msg}));
    EXPECT_EQ(list.records().count(), 0);
    EXPECT_EQ(tdb.scalar(QStringLiteral("SELECT COUNT(*) FROM T_Gone")).toInt(), 0);
}
