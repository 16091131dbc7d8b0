// The duplicate search against a real database: which day totals are listed, with which rows.
#include "labour_check/duplicate_store.h"

#include "support/temp_database.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>
#include <tuple>

// Readable failure output.
void PrintTo(const DuplicateEntry &e, std::ostream *os)
{
    *os << "{" << e.date.toString(Qt::ISODate).toStdString() << ", " << e.project.toStdString()
        << ", " << e.company.toStdString() << ", " << e.laborer.toStdString() << ", " << e.hours
        << "}";
}

namespace {

const QDate Start(2024, 9, 1);
const QDate End(2024, 9, 30);
const QDate Day(2024, 9, 5);

class DuplicateStore : public ::testing::Test {
protected:
    TempDatabase tdb;
    int nextId = 1;

    void own(const QString &project, const QDate &date, const QString &laborer, double normal,
             double over = 0, double night = 0)
    {
        tdb.exec(QStringLiteral(
                     "INSERT INTO T_MrkLaborer (NikkeiID, ExecutionManagementNumber, WorkingDate, "
                     "LaborType, Laborer, RomuId, NormalTime, OverTime, ShinyaTime, StartTime, EndTime) "
                     "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                 {nextId++, project, date, QStringLiteral("普通作業員"), laborer, 1, normal, over,
                  night, QTime(8, 0), QTime(17, 0)});
    }

    void sub(const QString &project, const QDate &date, const QString &vendor,
             const QString &laborer, int normal, int over = 0)
    {
        tdb.exec(QStringLiteral(
                     "INSERT INTO T_OutsourcingLaborer (NikkeiID, ExecutionManagementNumber, "
                     "WorkingDate, Outsourcing_Type, VendorName, LaborType, Laborer, RomuId, "
                     "NormalTime, OverTime, ShinyaTime, StartTime, EndTime) "
                     "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                 {nextId++, project, date, QStringLiteral("建設業"), vendor,
                  QStringLiteral("普通作業員"), laborer, 1, normal, over, 0, QTime(8, 0),
                  QTime(17, 0)});
    }

    std::vector<DuplicateEntry> search(const QDate &start = Start, const QDate &end = End)
    {
        return findDuplicateLabour(tdb.db(), start, end);
    }
};

// Entries of one group come in the order the row query returns them; compare them as a set.
std::vector<DuplicateEntry> sorted(std::vector<DuplicateEntry> v)
{
    std::sort(v.begin(), v.end(), [](const DuplicateEntry &a, const DuplicateEntry &b) {
        return std::tie(a.date, a.project, a.company, a.laborer, a.hours)
             < std::tie(b.date, b.project, b.company, b.laborer, b.hours);
    });
    return v;
}

}  // namespace

TEST_F(DuplicateStore, SplitDayAcrossTwoProjectsListsEachRowWithItsOwnHours)
{
    own(QStringLiteral("K-001"), Day, QStringLiteral("山田太郎"), 5);
    own(QStringLiteral("K-002"), Day, QStringLiteral("山田太郎"), 4);
    own(QStringLiteral("K-002"), Day, QStringLiteral("鈴木一郎"), 8);  // a normal day

    const std::vector<DuplicateEntry> expected = {
        {Day, QStringLiteral("K-001"), QStringLiteral("自社"), QStringLiteral("山田太郎"), 5},
        {Day, QStringLiteral("K-002"), QStringLiteral("自社"), QStringLiteral("山田太郎"), 4},
    };
    EXPECT_EQ(sorted(search()), expected);
}

TEST_F(DuplicateStore, KeptQuirkDayTotalCountsAsWholeNumberWithHalvesToEven)
{
    struct Case {
        std::vector<double> rows;
        bool listed;
    };
    const Case cases[] = {
        {{10}, true},       // one long row is enough: the check is on the day total
        {{8}, false},
        {{8.5}, false},     // counts as 8
        {{8.6}, true},      // counts as 9
        {{4, 4.5}, false},  // 8.5 again, from two rows
        {{4.3, 4.3}, true},
        {{9.5}, true},      // counts as 10
        {{0.25, 8.25}, false},
        {{7.9, 0.3, 0.3}, false},  // 8.5, though the sum in floating point is a hair above it
    };
    // Each case on its own day of the period, so one database holds them all.
    std::vector<DuplicateEntry> expected;
    int n = 0;
    for (const Case &c : cases) {
        const QDate date = Start.addDays(n++);
        for (double hours : c.rows) {
            own(QStringLiteral("K-001"), date, QStringLiteral("山田太郎"), hours);
            if (c.listed)
                expected.push_back({date, QStringLiteral("K-001"), QStringLiteral("自社"),
                                    QStringLiteral("山田太郎"), hours});
        }
    }
    EXPECT_EQ(sorted(search()), sorted(expected));
}

TEST_F(DuplicateStore, OnlyRegularHoursCount)
{
    own(QStringLiteral("K-001"), Day, QStringLiteral("山田太郎"), 8, 3, 2);
    sub(QStringLiteral("K-001"), Day, QStringLiteral("田中建設"), QStringLiteral("佐藤"), 8, 4);
    EXPECT_TRUE(search().empty());
}

TEST_F(DuplicateStore, SubcontractedTotalsArePerVendorAndWorker)
{
    // The same name under two vendors is two people as far as the check goes.
    sub(QStringLiteral("K-001"), Day, QStringLiteral("田中建設"), QStringLiteral("佐藤"), 5);
    sub(QStringLiteral("K-002"), Day, QStringLiteral("高橋工業"), QStringLiteral("佐藤"), 5);
    EXPECT_TRUE(search().empty());

    // One vendor's worker in two projects on one day is listed with the vendor's name.
    sub(QStringLiteral("K-003"), Day, QStringLiteral("田中建設"), QStringLiteral("佐藤"), 4);
    const std::vector<DuplicateEntry> expected = {
        {Day, QStringLiteral("K-001"), QStringLiteral("田中建設"), QStringLiteral("佐藤"), 5},
        {Day, QStringLiteral("K-003"), QStringLiteral("田中建設"), QStringLiteral("佐藤"), 4},
    };
    EXPECT_EQ(sorted(search()), expected);
}

TEST_F(DuplicateStore, OwnCompanyAndSubcontractedHoursAreNotAddedTogether)
{
    own(QStringLiteral("K-001"), Day, QStringLiteral("佐藤"), 5);
    sub(QStringLiteral("K-002"), Day, QStringLiteral("田中建設"), QStringLiteral("佐藤"), 5);
    EXPECT_TRUE(search().empty());
}

TEST_F(DuplicateStore, PeriodIncludesBothEndsAndNothingBeyond)
{
    own(QStringLiteral("K-001"), Start.addDays(-1), QStringLiteral("山田太郎"), 10);
    own(QStringLiteral("K-001"), End.addDays(1), QStringLiteral("山田太郎"), 10);
    sub(QStringLiteral("K-001"), Start.addDays(-1), QStringLiteral("田中建設"), QStringLiteral("佐藤"), 10);
    sub(QStringLiteral("K-001"), End.addDays(1), QStringLiteral("田中建設"), QStringLiteral("佐藤"), 10);
    EXPECT_TRUE(search().empty());

    own(QStringLiteral("K-001"), Start, QStringLiteral("山田太郎"), 9);
    sub(QStringLiteral("K-001"), End, QStringLiteral("田中建設"), QStringLiteral("佐藤"), 9);
    const std::vector<DuplicateEntry> expected = {
        {Start, QStringLiteral("K-001"), QStringLiteral("自社"), QStringLiteral("山田太郎"), 9},
        {End, QStringLiteral("K-001"), QStringLiteral("田中建設"), QStringLiteral("佐藤"), 9},
    };
    EXPECT_EQ(search(), expected);
}

TEST_F(DuplicateStore, KeptQuirkOwnCompanyEntriesComeFirstAndGroupsStayTogether)
{
    // Subcontracted rows on an earlier day still come after the own-company ones, and the rows
    // of one worker's day stay next to each other.
    sub(QStringLiteral("K-001"), Start, QStringLiteral("田中建設"), QStringLiteral("佐藤"), 10);
    own(QStringLiteral("K-001"), Day, QStringLiteral("山田太郎"), 5);
    own(QStringLiteral("K-001"), Day, QStringLiteral("鈴木一郎"), 6);
    own(QStringLiteral("K-002"), Day, QStringLiteral("鈴木一郎"), 6);
    own(QStringLiteral("K-002"), Day, QStringLiteral("山田太郎"), 5);

    const std::vector<DuplicateEntry> entries = search();
    ASSERT_EQ(entries.size(), 5u);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(entries[i].company, QStringLiteral("自社"));
    EXPECT_EQ(entries[0].laborer, entries[1].laborer);
    EXPECT_EQ(entries[2].laborer, entries[3].laborer);
    EXPECT_NE(entries[1].laborer, entries[2].laborer);
    EXPECT_EQ(entries[4].company, QStringLiteral("田中建設"));
}

TEST_F(DuplicateStore, KeptQuirkEntriesComeByWorkerAndDayThenByReportAndPlace)
{
    // Written out of order: the list is ordered all the same. Own company by worker, then day;
    // subcontracted by vendor, worker, day; within a day by report id and the row's place in it.
    auto ownAt = [this](int report, int romu, const QString &project, const QDate &date, const QString &laborer,
                        double normal) {
        tdb.exec(QStringLiteral("INSERT INTO T_MrkLaborer (NikkeiID, ExecutionManagementNumber, WorkingDate, "
                                "Laborer, RomuId, NormalTime, OverTime, ShinyaTime) VALUES (?, ?, ?, ?, ?, ?, 0, 0)"),
                 {report, project, date, laborer, romu, normal});
    };
    auto subAt = [this](int report, const QString &project, const QDate &date, const QString &vendor,
                        const QString &laborer, int normal) {
        tdb.exec(QStringLiteral("INSERT INTO T_OutsourcingLaborer (NikkeiID, ExecutionManagementNumber, WorkingDate, "
                                "VendorName, Laborer, RomuId, NormalTime, OverTime, ShinyaTime) "
                                "VALUES (?, ?, ?, ?, ?, 1, ?, 0, 0)"),
                 {report, project, date, vendor, laborer, normal});
    };
    const QDate d1(2024, 9, 2), d2(2024, 9, 3);
    const QString a = QStringLiteral("Aoki"), b = QStringLiteral("Baba");
    ownAt(20, 1, QStringLiteral("K-2"), d2, a, 5);
    ownAt(7, 2, QStringLiteral("K-1"), d1, b, 4);
    ownAt(10, 1, QStringLiteral("K-3"), d2, a, 4);
    ownAt(7, 1, QStringLiteral("K-1"), d1, b, 5);
    ownAt(3, 1, QStringLiteral("K-9"), d1, a, 10);
    subAt(30, QStringLiteral("K-1"), d1, QStringLiteral("Z工業"), a, 9);
    subAt(31, QStringLiteral("K-1"), d1, QStringLiteral("A建設"), b, 9);

    const std::vector<DuplicateEntry> expected = {
        {d1, QStringLiteral("K-9"), QStringLiteral("自社"), a, 10},
        {d2, QStringLiteral("K-3"), QStringLiteral("自社"), a, 4},
        {d2, QStringLiteral("K-2"), QStringLiteral("自社"), a, 5},
        {d1, QStringLiteral("K-1"), QStringLiteral("自社"), b, 5},
        {d1, QStringLiteral("K-1"), QStringLiteral("自社"), b, 4},
        {d1, QStringLiteral("K-1"), QStringLiteral("A建設"), b, 9},
        {d1, QStringLiteral("K-1"), QStringLiteral("Z工業"), a, 9},
    };
    EXPECT_EQ(search(), expected);
}
