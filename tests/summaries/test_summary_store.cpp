// The two summaries read from a real database and laid out as the windows show them.
#include "summaries/summary_store.h"
#include "summaries/summary_table.h"

#include "summary_fixture.h"

namespace {

using Align = TextTable::Align;

// The project number every work-type list test reads; rows filed under any other number, such as
// K-002, must stay out of its list.
const QString K = QStringLiteral("K-001");
// The unit text of labour-hour rows, with two ASCII spaces, as the expected rows compare it
// character for character.
const QString H = QStringLiteral("時  間");
// The colours the cell styles are compared with: blue marks labour group rows, and the total row
// is red text on a yellow background.
const QColor Blue(0, 0, 255), Red(255, 0, 0), Yellow(255, 255, 0);

// Tests of the work-type quantity list of project K, read from the fixture's database up to a
// closing date.
class WorkTypeListTest : public SummaryFixture {
protected:
    // Reads the list of K up to `closing` and lays it out as the window shows it. With the default
    // of 30 September, a report on 1 October adds only to the quantity, not to the labour.
    SummaryTable list(const QDate &closing = QDate(2024, 9, 30))
    {
        return workTypeTable(readWorkTypeList(db(), K, closing));
    }
};

}  // namespace

// Traced from the rows below: own regular hours are 8+1.5 for 山田 plus 8 for 高橋 on the closing day,
// giving 17.5, and 4 for 鈴木. Together that makes 23.5, and 佐藤's overtime-only 2 is left out. The
// subcontract group sums 8 + (2+1) + 3 = 14, so 山田組's overtime counts there although it has no
// line. The quantity is 10.5 + 2 + 5 = 17.5.
TEST_F(WorkTypeListTest, BlocksPerWorkTypeWithLabourUpToTheClosingDateAndEveryQuantity)
{
    project(K, QStringLiteral("テスト工事"));
    const int r1 = report(K, QDate(2024, 9, 5), QStringLiteral("土工"), QStringLiteral("掘削"),
                          QStringLiteral("機械掘削"), 10.5);
    own(r1, QStringLiteral("山田"), 8, 1.5, 0);
    own(r1, QStringLiteral("鈴木"), 4, 0, 0, QStringLiteral("特殊作業員"));
    own(r1, QStringLiteral("佐藤"), 0, 2, 0, QStringLiteral("運転手"));  // overtime only: no line
    sub(r1, QStringLiteral("ABC建設"), QStringLiteral("鳶工"), 8);
    sub(r1, QStringLiteral("ABC建設"), QStringLiteral("鳶工"), 2, 1);
    sub(r1, QStringLiteral("山田組"), QStringLiteral("土工"), 0, 3);    // overtime only: no lines
    // The last day of the closing month counts; the day after only for the quantity.
    const int r2 = report(K, QDate(2024, 9, 30), QStringLiteral("土工"), QStringLiteral("掘削"),
                          QStringLiteral("機械掘削"), 2);
    own(r2, QStringLiteral("高橋"), 8);
    const int r3 = report(K, QDate(2024, 10, 1), QStringLiteral("土工"), QStringLiteral("掘削"),
                          QStringLiteral("機械掘削"), 5);
    own(r3, QStringLiteral("高橋"), 8);
    sub(r3, QStringLiteral("後日組"), QStringLiteral("鳶工"), 8);
    report(K, QDate(2024, 9, 10), QStringLiteral("型枠工"), QStringLiteral("組立"), QString(), 0,
           QStringLiteral("m2"));
    // Another project's report of the same work type counts nowhere.
    own(report(QStringLiteral("K-002"), QDate(2024, 9, 5), QStringLiteral("土工"), QStringLiteral("掘削"),
               QStringLiteral("機械掘削"), 100),
        QStringLiteral("他人"), 8);

    // Each block has a work-type row, an own-labour group with its labour types, and a subcontract
    // group with a vendor row followed by its labour types. A red total row carries the unit and
    // quantity, and one empty row ends the list.
    const SummaryTable t = list();
    EXPECT_EQ(t.table.titles, QStringList({QStringLiteral("工　種"), QStringLiteral("種　別"), QStringLiteral("細　別"),
                                           QStringLiteral("単　位"), QStringLiteral("数　量")}));
    const QList<QStringList> expected = {
        {QStringLiteral("土工"), QStringLiteral("掘削"), QStringLiteral("機械掘削"), "", ""},
        {"", QStringLiteral("自社労務"), "", H, QStringLiteral("23.50")},
        {"", "", QStringLiteral("普通作業員"), H, QStringLiteral("17.50")},
        {"", "", QStringLiteral("特殊作業員"), H, QStringLiteral("4.00")},
        {"", QStringLiteral("外注労務"), "", H, QStringLiteral("14.00")},
        {"", "", QStringLiteral("ABC建設"), H, QStringLiteral("11.00")},
        {"", "", QStringLiteral("鳶工"), H, QStringLiteral("11.00")},
        {"", QStringLiteral("合　計"), QStringLiteral("日報数量"), QStringLiteral("m3"), QStringLiteral("17.50")},
        {QStringLiteral("型枠工"), QStringLiteral("組立"), "", "", ""},
        {"", QStringLiteral("自社労務"), "", "", ""},
        {"", QStringLiteral("外注労務"), "", "", ""},
        {"", QStringLiteral("合　計"), QStringLiteral("日報数量"), QStringLiteral("m2"), QStringLiteral("0.00")},
        {"", "", "", "", ""},
    };
    EXPECT_EQ(rowsOf(t), expected);
    EXPECT_TRUE(t.notices.isEmpty());
    EXPECT_TRUE(t.complete);

    // The look of the cells: blue labour groups, right-aligned labour types, a left-aligned
    // vendor, the total row red on yellow.
    const CellStyle plain;
    // The work-type row carries no styling of its own.
    EXPECT_EQ(t.styles[0], QVector<CellStyle>(5, plain));
    EXPECT_EQ(t.styles[1], (QVector<CellStyle>{plain, {Align::Left, Blue, {}}, plain, {Align::Center, Blue, {}},
                                               {Align::Right, Blue, {}}}));
    // Labour-type rows are right-aligned in the name column, while the vendor row above its types
    // (row 5) stays left-aligned.
    EXPECT_EQ(t.styles[2][2].align, Align::Right);
    EXPECT_EQ(t.styles[2][3].align, Align::Center);
    EXPECT_EQ(t.styles[2][4].align, Align::Right);
    EXPECT_EQ(t.styles[5][2].align, Align::Left);
    EXPECT_EQ(t.styles[6][2].align, Align::Right);
    EXPECT_EQ(t.styles[7], (QVector<CellStyle>{{Align::Left, Red, Yellow}, {Align::Right, Red, Yellow},
                                               {Align::Right, Red, Yellow}, {Align::Center, Red, Yellow},
                                               {Align::Right, Red, Yellow}}));
    // Without regular hours the group rows hold only their labels.
    EXPECT_EQ(t.styles[9][3], plain);
}

// Own-company hours sum regular, overtime and late-night hours: 8 + 1.5 + 0 gives 9.50, on both
// the group row and the 普通作業員 row. The report takes the fixture's default work type and a quantity
// of 0.
TEST_F(WorkTypeListTest, OwnHoursAddRegularOvertimeAndLateNight)
{
    own(report(K, QDate(2024, 9, 2)), QStringLiteral("山田"), 8, 1.5, 0);
    const SummaryTable t = list();
    EXPECT_EQ(t.table.rows[1][4], QStringLiteral("9.50"));
    EXPECT_EQ(t.table.rows[2], QStringList({"", "", QStringLiteral("普通作業員"), H, QStringLiteral("9.50")}));
}

// Even without labour, a block keeps both group rows, which hold only their labels, and its total
// row shows the quantity: 3 m3 gives 3.00.
TEST_F(WorkTypeListTest, OneWorkTypeWithoutLabourGivesFourRowsAndTheEmptyRow)
{
    report(K, QDate(2024, 9, 2), QStringLiteral("土工"), QStringLiteral("掘削"), QStringLiteral("機械掘削"), 3,
           QStringLiteral("m3"));
    const SummaryTable t = list();
    EXPECT_EQ(rowsOf(t), (QList<QStringList>{
                             {QStringLiteral("土工"), QStringLiteral("掘削"), QStringLiteral("機械掘削"), "", ""},
                             {"", QStringLiteral("自社労務"), "", "", ""},
                             {"", QStringLiteral("外注労務"), "", "", ""},
                             {"", QStringLiteral("合　計"), QStringLiteral("日報数量"), QStringLiteral("m3"),
                              QStringLiteral("3.00")},
                             {"", "", "", "", ""},
                         }));
}

// Earth/cut/A and EARTH/Cut/a form one block. The vendors ABC建設 and abc建設 likewise merge, giving 8
// + 2 = 10.00, and the quantities add to 1 + 2 = 3.00. Which spelling is shown is not fixed, so
// the checks compare without case.
TEST_F(WorkTypeListTest, SpellingsThatDifferOnlyInLetterCaseAreOneGroup)
{
    const int r = report(K, QDate(2024, 9, 2), QStringLiteral("Earth"), QStringLiteral("cut"), QStringLiteral("A"), 1);
    sub(r, QStringLiteral("ABC建設"), QStringLiteral("鳶工"), 8);
    sub(r, QStringLiteral("abc建設"), QStringLiteral("鳶工"), 2);
    own(report(K, QDate(2024, 9, 3), QStringLiteral("EARTH"), QStringLiteral("Cut"), QStringLiteral("a"), 2),
        QStringLiteral("山田"), 4);

    const SummaryTable t = list();
    // Rows 0 to 6: work type, own group (4.00), 普通作業員, subcontract group (10.00), vendor, 鳶工 and
    // total.
    ASSERT_EQ(t.table.rowCount(), 8);  // one block of seven rows and the empty row
    EXPECT_EQ(t.table.rows[0][0].compare(QStringLiteral("earth"), Qt::CaseInsensitive), 0);
    EXPECT_EQ(t.table.rows[1][4], QStringLiteral("4.00"));
    EXPECT_EQ(t.table.rows[3][4], QStringLiteral("10.00"));
    EXPECT_EQ(t.table.rows[4][2].compare(QStringLiteral("abc建設"), Qt::CaseInsensitive), 0);
    EXPECT_EQ(t.table.rows[4][4], QStringLiteral("10.00"));
    EXPECT_EQ(t.table.rows[6][4], QStringLiteral("3.00"));
}

TEST_F(WorkTypeListTest, AWorkTypeWithAMissingTextEndsTheList)
{
    report(K, QDate(2024, 9, 2), QStringLiteral("土工"), QStringLiteral("掘削"), QStringLiteral("機械掘削"), 1);
    // A typed null QString binds as SQL NULL, so this report's 細別 is missing rather than empty.
    report(K, QDate(2024, 9, 3), QStringLiteral("型枠工"), QStringLiteral("組立"), QVariant(QMetaType::fromType<QString>()));
    report(K, QDate(2024, 9, 4), QStringLiteral("型枠工"), QStringLiteral("解体"), QStringLiteral("x"));

    // The list stops after the first block: the block's four rows fill the grid's four rows, and
    // no empty row is added after it.
    const SummaryTable t = list();
    // Only the 土工 block read before the missing text is kept. The list then reports no data and is
    // marked incomplete.
    ASSERT_EQ(t.table.rowCount(), 4);
    EXPECT_EQ(t.table.rows[0][0], QStringLiteral("土工"));
    EXPECT_EQ(t.table.rows[3][1], QStringLiteral("合　計"));
    EXPECT_EQ(t.notices, QStringList{QStringLiteral("データはありません")});
    EXPECT_FALSE(t.complete);
}

// The labour-type lists can fail on their own (here: the columns they need are missing); the list
// says so where it happened and goes on.
TEST_F(WorkTypeListTest, FailedLabourTypeListsAreReportedAndTheListGoesOn)
{
    // Replacing both labour tables with views that keep only the report id, the hour columns and,
    // for subcontractors, the vendor name makes the labour-type lists fail. The group totals and
    // the vendor row can still be read.
    const int r = report(K, QDate(2024, 9, 2), QStringLiteral("土工"), QStringLiteral("掘削"),
                         QStringLiteral("機械掘削"), 1);
    own(r, QStringLiteral("山田"), 8);
    sub(r, QStringLiteral("ABC建設"), QStringLiteral("鳶工"), 8);
    tdb.exec(QStringLiteral("ALTER TABLE T_MrkLaborer RENAME TO Mrk"));
    tdb.exec(QStringLiteral("CREATE VIEW T_MrkLaborer AS SELECT NikkeiID, NormalTime, OverTime, ShinyaTime FROM Mrk"));
    tdb.exec(QStringLiteral("ALTER TABLE T_OutsourcingLaborer RENAME TO Outs"));
    tdb.exec(QStringLiteral("CREATE VIEW T_OutsourcingLaborer AS "
                            "SELECT NikkeiID, VendorName, NormalTime, OverTime, ShinyaTime FROM Outs"));

    const SummaryTable t = list();
    // One notice for each failed labour-type list, own and subcontracted; the list itself still
    // counts as complete.
    EXPECT_EQ(t.notices, (QStringList{QStringLiteral("無効な状態:"), QStringLiteral("無効な状態:")}));
    EXPECT_TRUE(t.complete);
    EXPECT_EQ(rowsOf(t), (QList<QStringList>{
                             {QStringLiteral("土工"), QStringLiteral("掘削"), QStringLiteral("機械掘削"), "", ""},
                             {"", QStringLiteral("自社労務"), "", H, QStringLiteral("8.00")},
                             {"", QStringLiteral("外注労務"), "", H, QStringLiteral("8.00")},
                             {"", "", QStringLiteral("ABC建設"), H, QStringLiteral("8.00")},
                             {"", QStringLiteral("合　計"), QStringLiteral("日報数量"), QStringLiteral("m3"),
                              QStringLiteral("1.00")},
                             {"", "", "", "", ""},
                         }));
}

// The only report falls after the closing date, so no block is made and the grid keeps its four
// empty rows without a notice.
TEST_F(WorkTypeListTest, NoReportUpToTheClosingDateLeavesTheEmptyGrid)
{
    report(K, QDate(2024, 10, 1));
    const SummaryTable t = list();
    EXPECT_EQ(t.table.rowCount(), 4);
    EXPECT_TRUE(t.notices.isEmpty());
}

// ---- Own-company labour hours

namespace {

// The May 2024 period; both ends are inclusive, as BothEndsOfThePeriodCountInBothModes shows.
const QDate Start(2024, 5, 1), End(2024, 5, 31);

// Own-company labour summaries over four titled projects. The data covers hours inside the period,
// overtime only, a project without labour, work before the period and work on the day after.
class LabourSummary : public SummaryFixture {
protected:
    void SetUp() override
    {
        project(QStringLiteral("K-001"), QStringLiteral("一号工事"));
        project(QStringLiteral("K-002"), QStringLiteral("二号工事"));
        project(QStringLiteral("K-003"), QStringLiteral("三号工事"));
        project(QStringLiteral("K-004"), QStringLiteral("四号工事"));
        // 8 regular hours on two days of one project.
        const int a = report(QStringLiteral("K-001"), QDate(2024, 5, 1));
        own(a, QStringLiteral("山田"), 8);
        own(a, QStringLiteral("鈴木"), 4, 2);
        own(report(QStringLiteral("K-001"), QDate(2024, 5, 2)), QStringLiteral("山田"), 8);
        // Reports without own-company labour.
        report(QStringLiteral("K-002"), QDate(2024, 5, 3));
        // Overtime only.
        const int c = report(QStringLiteral("K-003"), QDate(2024, 5, 4));
        own(c, QStringLiteral("佐藤"), 0, 3);
        own(c, QStringLiteral("鈴木"), 0, 1);
        // A worker of a listed project who worked there only before the period.
        own(report(QStringLiteral("K-004"), QDate(2024, 4, 10)), QStringLiteral("高橋"), 8);
        // K-004 has a report in the period but no labour there; its worker 高橋 has hours only in
        // April.
        report(QStringLiteral("K-004"), QDate(2024, 5, 5));
        // Labour of the day after the period.
        own(report(QStringLiteral("K-001"), QDate(2024, 6, 1)), QStringLiteral("山田"), 8);
    }
};

}  // namespace

// 山田 gets 8 + 8 = 16.00 from 1 and 2 May, while the 1 June report is left out. The project total
// is 16 + 4 = 20.00 regular and 2.00 overtime. Projects without hours in the period leave no rows,
// though their title is written and then overwritten.
TEST_F(LabourSummary, ProjectModeListsWorkersAndTotalsAndReusesTheRowOfAProjectWithoutHours)
{
    const SummaryTable t = labourByProjectTable(*readLabourByProject(db(), Start, End));
    const QString z = QStringLiteral("0.00");
    EXPECT_EQ(rowsOf(t), (QList<QStringList>{
                             {QStringLiteral("一号工事"), QStringLiteral("山田"), QStringLiteral("16.00"), z, z},
                             {"", QStringLiteral("鈴木"), QStringLiteral("4.00"), QStringLiteral("2.00"), z},
                             {QStringLiteral("合　計"), "", QStringLiteral("20.00"), QStringLiteral("2.00"), z},
                             // 二号工事 has no labour: 三号工事 starts on the row it would have used.
                             {QStringLiteral("三号工事"), QStringLiteral("佐藤"), z, QStringLiteral("3.00"), z},
                             {"", QStringLiteral("鈴木"), z, QStringLiteral("1.00"), z},
                             {QStringLiteral("合　計"), "", z, QStringLiteral("4.00"), z},
                             // 四号工事 has none in the period either: its title is gone again.
                             {"", "", "", "", ""},
                         }));
    // The total label is right-aligned in the title column, and every hour column is
    // right-aligned.
    EXPECT_EQ(t.styles[2][0].align, Align::Right);
    EXPECT_EQ(t.styles[0][0].align, Align::Left);
    for (int c = 2; c < 5; ++c)
        EXPECT_EQ(t.styles[0][c].align, Align::Right);
    EXPECT_TRUE(t.complete);
    EXPECT_TRUE(t.notices.isEmpty());
}

// A worker with no regular hours on any project gets a single row holding the name and 計. 鈴木's
// total adds the 2 overtime hours on 一号工事 to the 1 on 三号工事, giving 3.00.
TEST_F(LabourSummary, PersonModeListsProjectsWithRegularHoursAndTheWorkerTotal)
{
    const SummaryTable t = labourByPersonTable(*readLabourByPerson(db(), Start, End));
    const QString z = QStringLiteral("0.00");
    const QString total = QStringLiteral("計");
    EXPECT_EQ(rowsOf(t), (QList<QStringList>{
                             // Overtime without regular hours: no project row, but in the total.
                             {QStringLiteral("佐藤"), total, z, QStringLiteral("3.00"), z},
                             {QStringLiteral("山田"), QStringLiteral("一号工事"), QStringLiteral("16.00"), z, z},
                             {"", total, QStringLiteral("16.00"), z, z},
                             {QStringLiteral("鈴木"), QStringLiteral("一号工事"), QStringLiteral("4.00"),
                              QStringLiteral("2.00"), z},
                             {"", total, QStringLiteral("4.00"), QStringLiteral("3.00"), z},
                             // Worked only before the period: name, 計 and no hours.
                             {QStringLiteral("高橋"), total, z, z, z},
                             {"", "", "", "", ""},
                         }));
    EXPECT_TRUE(t.notices.isEmpty());
}

// 中村 works 3 hours on the first day and 5+1 on the last, so the period total is 8.00 regular and
// 1.00 overtime.
TEST_F(LabourSummary, BothEndsOfThePeriodCountInBothModes)
{
    project(QStringLiteral("K-005"), QStringLiteral("五号工事"));
    own(report(QStringLiteral("K-005"), Start), QStringLiteral("中村"), 3);
    own(report(QStringLiteral("K-005"), End), QStringLiteral("中村"), 5, 1);
    const QString z = QStringLiteral("0.00");

    const QList<QStringList> byProject = rowsOf(labourByProjectTable(*readLabourByProject(db(), Start, End)));
    ASSERT_GE(byProject.size(), 8);
    // Rows 0 to 5 are the SetUp projects, so 五号工事 starts at row 6, where 四号工事's title would
    // otherwise have stood.
    EXPECT_EQ(byProject.mid(6, 2),
              (QList<QStringList>{
                  {QStringLiteral("五号工事"), QStringLiteral("中村"), QStringLiteral("8.00"),
                   QStringLiteral("1.00"), z},
                  {QStringLiteral("合　計"), "", QStringLiteral("8.00"), QStringLiteral("1.00"), z},
              }));

    // 中村 is listed first, ahead of the SetUp workers.
    const QList<QStringList> byPerson = rowsOf(labourByPersonTable(*readLabourByPerson(db(), Start, End)));
    ASSERT_GE(byPerson.size(), 2);
    EXPECT_EQ(byPerson.mid(0, 2),
              (QList<QStringList>{
                  {QStringLiteral("中村"), QStringLiteral("五号工事"), QStringLiteral("8.00"),
                   QStringLiteral("1.00"), z},
                  {"", QStringLiteral("計"), QStringLiteral("8.00"), QStringLiteral("1.00"), z},
              }));

    // A period of one day is that day.
    const QList<QStringList> lastDay = rowsOf(labourByProjectTable(*readLabourByProject(db(), End, End)));
    // With start and end both set to 31 May, only that day's 5 regular and 1 overtime hours are
    // counted.
    ASSERT_GE(lastDay.size(), 2);
    EXPECT_EQ(lastDay.at(0), (QStringList{QStringLiteral("五号工事"), QStringLiteral("中村"),
                                          QStringLiteral("5.00"), QStringLiteral("1.00"), z}));
}

// The two modes differ when nothing falls in the period. By project, the initial grid stays
// without a notice and counts as complete; by worker, the same grid comes with a no-data notice
// and counts as incomplete.
TEST_F(LabourSummary, APeriodWithoutReports)
{
    const QDate from(2023, 1, 1), to(2023, 1, 31);
    const SummaryTable byProject = labourByProjectTable(*readLabourByProject(db(), from, to));
    EXPECT_EQ(byProject.table.rowCount(), labourInitialDataRows);
    EXPECT_TRUE(byProject.notices.isEmpty());
    EXPECT_TRUE(byProject.complete);

    const SummaryTable byPerson = labourByPersonTable(*readLabourByPerson(db(), from, to));
    EXPECT_EQ(byPerson.table.rowCount(), labourInitialDataRows);
    EXPECT_EQ(byPerson.notices, QStringList{QStringLiteral("データはありません")});
    EXPECT_FALSE(byPerson.complete);
}

// Reading by worker reports steps 0 to 3, each out of 3. When the callback returns false, here at
// step 1, reading by project stops and its result tests false.
TEST_F(LabourSummary, ReadsReportTheirStepsAndStopWhenCancelled)
{
    QList<int> steps;
    readLabourByPerson(db(), Start, End, [&](int step, int of) {
        steps << step;
        EXPECT_EQ(of, 3);
        return true;
    });
    EXPECT_EQ(steps, (QList<int>{0, 1, 2, 3}));
    EXPECT_FALSE(readLabourByProject(db(), Start, End, [](int step, int) { return step < 1; }));
}

// The cases show that a period is allowed when the end is at most 365 days after the start.
// 2024-12-31 is 365 days after 2024-01-01 and passes, while 2025-01-01 is 366 days after it and
// fails. A reversed period passes the check.
TEST(LabourPeriod, AtMostOneYear)
{
    struct Case {
        QDate start, end;
        bool allowed;
    };
    for (const Case &c : {Case{QDate(2024, 1, 1), QDate(2024, 12, 31), true},   // 365 days
                          Case{QDate(2024, 1, 1), QDate(2025, 1, 1), false},    // 366 days
                          Case{QDate(2023, 1, 1), QDate(2024, 1, 1), true},
                          Case{QDate(2024, 5, 1), QDate(2024, 4, 1), true}})    // reversed: passes
        EXPECT_EQ(periodWithinOneYear(c.start, c.end), c.allowed)
            << c.start.toString(Qt::ISODate).toStdString() << " " << c.end.toString(Qt::ISODate).toStdString();
}

// A missing (null) text sorts before every other one, as in the database the reports came from,
// on every engine: it decides where the work-type list and the project run stop, and where a
// worker without a name is listed.
TEST_F(LabourSummary, KeptQuirkMissingTextsSortFirst)
{
    // A typed null, so the engine stores NULL for the project number and the worker's name.
    const QVariant null(QMetaType::fromType<QString>());
    // A report without a project number in the period, and a worker without a name.
    tdb.exec(QStringLiteral("INSERT INTO T_ConstructionSitelog (ExecutionManagementNumber, WorkingDate) "
                            "VALUES (?, ?)"),
             {null, QDate(2024, 5, 6)});
    // The nameless worker is added to the 1 May report of K-001 with 8 regular hours.
    tdb.exec(QStringLiteral("INSERT INTO T_MrkLaborer (NikkeiID, ExecutionManagementNumber, WorkingDate, Laborer, "
                            "RomuId, NormalTime, OverTime, ShinyaTime) "
                            "SELECT NikkeiID, ExecutionManagementNumber, WorkingDate, ?, 2, 8, 0, 0 "
                            "FROM T_ConstructionSitelog WHERE ExecutionManagementNumber = ? AND WorkingDate = ?"),
             {null, QStringLiteral("K-001"), QDate(2024, 5, 1)});

    // The project without a number comes first: the run stops before any project is listed.
    const SummaryTable byProject = labourByProjectTable(*readLabourByProject(db(), Start, End));
    // The report without a number sorts first and ends the project run at once, so every row of
    // the initial grid stays empty.
    EXPECT_EQ(rowsOf(byProject), QList<QStringList>(labourInitialDataRows, QStringList(5, QString())));
    EXPECT_EQ(byProject.notices, QStringList{QStringLiteral("データはありません")});

    // The worker without a name comes first, with no hours to find by a name.
    const SummaryTable byPerson = labourByPersonTable(*readLabourByPerson(db(), Start, End));
    const QString z = QStringLiteral("0.00");
    ASSERT_GE(byPerson.table.rowCount(), 2);
    // The nameless worker is listed first with zero hours, even though 8 hours were stored for
    // that worker.
    EXPECT_EQ(byPerson.table.rows[0], QStringList({"", QStringLiteral("計"), z, z, z}));
    EXPECT_EQ(byPerson.table.rows[1][0], QStringLiteral("佐藤"));
}

// Within 土工/掘削, the null 細別 sorts before 機械掘削, so the list ends before any block: four empty rows
// and a no-data notice.
TEST_F(WorkTypeListTest, KeptQuirkAWorkTypeWithAMissingTextSortsFirstAndEndsTheListAtOnce)
{
    report(K, QDate(2024, 9, 2), QStringLiteral("土工"), QStringLiteral("掘削"), QStringLiteral("機械掘削"), 1);
    report(K, QDate(2024, 9, 3), QStringLiteral("土工"), QStringLiteral("掘削"), QVariant(QMetaType::fromType<QString>()));

    const SummaryTable t = list();
    EXPECT_EQ(rowsOf(t), QList<QStringList>(4, QStringList(5, QString())));
    EXPECT_EQ(t.notices, QStringList{QStringLiteral("データはありません")});
}
