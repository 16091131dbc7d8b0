// The shared result set's cursor and its start and end markers, which the editor's day buttons
// test before they move.
#include "common/record_set.h"

#include <QDate>

#include <gtest/gtest.h>

namespace {

// Three reports, newest first, as the report list shows them.
class ReportList : public ::testing::Test {
protected:
    ReportList() { rs.setRows({{30, QDate(2024, 9, 3)}, {20, QDate(2024, 9, 2)}, {10, QDate(2024, 9, 1)}}); }
    RecordSet rs{{QStringLiteral("NikkeiID"), QStringLiteral("WorkingDate")}};
};

TEST_F(ReportList, OpeningSetsTheMarkers)
{
    EXPECT_EQ(rs.currentRow(), 0);
    EXPECT_TRUE(rs.atStart());
    EXPECT_FALSE(rs.atEnd());

    rs.setRows({});
    EXPECT_EQ(rs.currentRow(), -1);
    EXPECT_TRUE(rs.atStart());
    EXPECT_TRUE(rs.atEnd());
    EXPECT_FALSE(rs.next());
    EXPECT_FALSE(rs.prior());
    EXPECT_FALSE(rs.current(QStringLiteral("NikkeiID")).isValid());
}

TEST_F(ReportList, StepsTowardsTheStart)
{
    rs.setCurrentRow(2);
    EXPECT_FALSE(rs.atStart());
    EXPECT_TRUE(rs.prior());
    EXPECT_TRUE(rs.prior());
    EXPECT_EQ(rs.currentRow(), 0);
    EXPECT_FALSE(rs.atStart());  // arriving at the first row does not set the marker
    EXPECT_FALSE(rs.prior());    // the failed move sets it and stays
    EXPECT_EQ(rs.currentRow(), 0);
    EXPECT_TRUE(rs.atStart());
    EXPECT_FALSE(rs.prior());
    EXPECT_EQ(rs.currentRow(), 0);
}

TEST_F(ReportList, StepsTowardsTheEnd)
{
    EXPECT_TRUE(rs.next());
    EXPECT_FALSE(rs.atStart());  // every move that reaches a row clears both markers
    EXPECT_TRUE(rs.next());
    EXPECT_EQ(rs.currentRow(), 2);
    EXPECT_FALSE(rs.atEnd());
    EXPECT_FALSE(rs.next());
    EXPECT_TRUE(rs.atEnd());
    EXPECT_EQ(rs.currentRow(), 2);
    EXPECT_EQ(rs.current(QStringLiteral("NikkeiID")).toInt(), 10);

    // Back from the end: the marker clears with the move.
    EXPECT_TRUE(rs.prior());
    EXPECT_FALSE(rs.atEnd());
    EXPECT_EQ(rs.currentRow(), 1);
}

TEST_F(ReportList, ReturningToTheCurrentRowClearsTheMarkers)
{
    // A save ends by returning to the row it started on; the next day button then moves again.
    ASSERT_TRUE(rs.atStart());
    rs.setCurrentRow(rs.currentRow());
    EXPECT_FALSE(rs.atStart());
    EXPECT_FALSE(rs.prior());
    EXPECT_TRUE(rs.atStart());

    RecordSet one({QStringLiteral("NikkeiID")});
    one.setRows({{5}});
    EXPECT_FALSE(one.next());
    EXPECT_TRUE(one.atEnd());
    one.setCurrentRow(0);
    EXPECT_FALSE(one.atEnd());
    EXPECT_FALSE(one.atStart());
}

TEST_F(ReportList, FirstSetsTheStartMarker)
{
    rs.setCurrentRow(2);
    rs.first();
    EXPECT_EQ(rs.currentRow(), 0);
    EXPECT_TRUE(rs.atStart());
    EXPECT_FALSE(rs.atEnd());
}

TEST_F(ReportList, ListenersSeeTheMarkersOfTheNewRow)
{
    // Windows update their boxes when the row changes and may test the markers right then.
    QList<std::pair<int, bool>> seen;
    QObject::connect(&rs, &RecordSet::currentRowChanged, [&](int row) { seen.append({row, rs.atStart()}); });
    rs.setCurrentRow(2);
    rs.first();
    ASSERT_EQ(seen.size(), 2);
    EXPECT_EQ(seen.at(1), std::make_pair(0, true));
}

TEST_F(ReportList, WalksForwardToARow)
{
    EXPECT_TRUE(rs.walkTo(QStringLiteral("NikkeiID"), QStringLiteral("20")));
    EXPECT_EQ(rs.currentRow(), 1);
    EXPECT_FALSE(rs.atStart());
    EXPECT_FALSE(rs.atEnd());

    // Only forward: a row before the current one is not found and the walk ends on the last row.
    EXPECT_FALSE(rs.walkTo(QStringLiteral("NikkeiID"), QStringLiteral("30")));
    EXPECT_EQ(rs.currentRow(), 2);
    EXPECT_TRUE(rs.atEnd());

    // Found on the row where the walk starts: nothing moves, the start marker of a fresh list stays.
    rs.first();
    EXPECT_TRUE(rs.walkTo(QStringLiteral("NikkeiID"), QStringLiteral("30")));
    EXPECT_EQ(rs.currentRow(), 0);
    EXPECT_TRUE(rs.atStart());

    EXPECT_EQ(rs.find(QStringLiteral("WorkingDate"), QStringLiteral("2024/09/01")), 2);
    EXPECT_EQ(rs.find(QStringLiteral("nikkeiid"), QStringLiteral("99")), -1);
}

} // namespace
