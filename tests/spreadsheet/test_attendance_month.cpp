// The attendance sheet reads a month's labour with a few statements and fills every block, day and
// pass from them: the cells must be what one query per block and day gives, and the number of
// statements must not grow with the names and days of the month (each is a round trip to a server).
#include "attendance_fixture.h"

#include "common/clock.h"
#include "db/db.h"
#include "spreadsheet/attendance_sheet.h"
#include "spreadsheet/attendance_store.h"
#include "spreadsheet/attendance_window.h"
#include "support/statement_counts.h"

#include <QPushButton>
#include <QSqlQuery>
#include <QTest>
#include <cstdio>

namespace {

class AttendanceMonth : public ::testing::Test {
protected:
    TempDatabase tdb;
    LabourRows labour{tdb};
    QTemporaryDir dir;
    int readFailures = 0;

    // The nodes of the chooser's tree for P1 in the month, all ticked, in tree order.
    std::vector<AttendanceNode> treeNodes(const QDate &first)
    {
        const QDate last = first.addMonths(1).addDays(-1);
        std::vector<AttendanceNode> nodes;
        const QStringList own = ownCompanyWorkers(tdb.db(), QStringLiteral("P1"), first, last);
        if (!own.isEmpty())
            nodes.push_back({ownLabourCategory(), true});
        for (const QString &w : own)
            nodes.push_back({w, true});
        const std::vector<SubcontractorWorkers> vendors =
            subcontractorsWithWorkers(tdb.db(), QStringLiteral("P1"), first, last);
        if (!vendors.empty())
            nodes.push_back({subcontractedLabourCategory(), true});
        for (const SubcontractorWorkers &v : vendors) {
            nodes.push_back({v.vendor, true});
            for (const QString &w : v.workers)
                nodes.push_back({w, true});
        }
        return nodes;
    }

    // Fills the sheet into a copy of `templatePath` and saves it; returns the written workbook.
    std::unique_ptr<Workbook> fill(const QString &templatePath, const std::vector<AttendanceNode> &nodes,
                                   const QDate &first)
    {
        const AttendanceRequest request{QStringLiteral("P1"), QStringLiteral("工事"), first, nodes};
        const QString path = writeAttendanceWorkbook(
            templatePath, tdb.db(), request, [this] { ++readFailures; }, [](int, int) { return true; });
        EXPECT_FALSE(path.isEmpty());
        return Workbook::open(path);
    }

    // One day's sums for one block as a query of its own finds them.
    std::vector<double> dayQuery(LabourRole role, const QDate &day, const QString &name)
    {
        const bool own = role == LabourRole::OwnCompanyWorker;
        QString sql = QStringLiteral("SELECT SUM(NormalTime), SUM(OverTime), SUM(ShinyaTime) FROM %1 "
                                     "WHERE ExecutionManagementNumber = 'P1' AND WorkingDate = ?")
                          .arg(own ? QStringLiteral("T_MrkLaborer") : QStringLiteral("T_OutsourcingLaborer"));
        QVariantList values{day};
        const QString column =
            role == LabourRole::Subcontractor ? QStringLiteral("VendorName") : QStringLiteral("Laborer");
        if (name == (role == LabourRole::Subcontractor ? unnamedSubcontractorLabel() : unnamedWorkerLabel())) {
            // The group of the rows whose name was left blank.
            sql += QStringLiteral(" AND (%1 IS NULL OR %1 = '')").arg(column);
        } else if (name != (own ? ownLabourCategory() : subcontractedLabourCategory())) {
            sql += QStringLiteral(" AND %1 = ?").arg(column);
            values << name;
        }
        QSqlQuery q = runQuery(tdb.db(), sql, values);
        q.next();
        const double n = readDouble(q.value(0)), o = readDouble(q.value(1)), s = readDouble(q.value(2));
        return {n, o, s, n + o + s};
    }

    bool isVendorAnywhere(const QString &name)
    {
        if (name == unnamedSubcontractorLabel())
            return true;
        return runQuery(tdb.db(), QStringLiteral("SELECT 1 FROM T_OutsourcingLaborer WHERE VendorName = ?"),
                        {name})
            .next();
    }

    // Every cell of every block is what the day-by-day queries give, the later pass winning where
    // its value is above 0, with the colours and month totals of its kind of name. The 31st day
    // column is `day31` (the day after a shorter month, or day zero).
    void expectEveryBlockAsTheRulesSay(const Worksheet &s, const std::vector<AttendanceNode> &nodes,
                                       const QDate &first, const QDate &day31)
    {
        int b = -1;
        for (const AttendanceNode &node : nodes) {
            if (!node.ticked)
                continue;
            ++b;
            const int r = 4 + 5 * b;
            const QString name = node.text;
            ASSERT_EQ(s.value(r, 1).text, name);
            for (int column = 3; column <= 33; ++column) {
                const QDate day = column == 33 ? day31 : first.addDays(column - 3);
                std::vector<double> expected(4, -1);
                for (LabourRole role :
                     {LabourRole::OwnCompanyWorker, LabourRole::Subcontractor, LabourRole::SubcontractedWorker}) {
                    const std::vector<double> sums = dayQuery(role, day, name);
                    for (int i = 0; i < 4; ++i)
                        if (sums[i] > 0)
                            expected[i] = sums[i];
                }
                for (int i = 0; i < 4; ++i) {
                    const CellValue v = s.value(r + i, column);
                    EXPECT_EQ(v.kind == CellValue::Number ? v.number : -1, expected[i])
                        << name.toStdString() << " " << day.toString(Qt::ISODate).toStdString() << " row " << i;
                }
            }
            const int colour = name != subcontractedLabourCategory() && isVendorAnywhere(name)
                                   ? SubcontractorColour
                               : name == subcontractedLabourCategory() ? SubcontractedLabourColour
                               : name == ownLabourCategory()           ? OwnLabourColour
                                                                       : -1;
            EXPECT_EQ(s.fillIndex(r, 1), colour) << name.toStdString();
            EXPECT_EQ(s.fillIndex(r + 4, 33), colour) << name.toStdString();
            EXPECT_EQ(s.formula(r + 3, 34), QStringLiteral("SUM(C%1:AG%1)").arg(r + 3));
        }
    }
};

double serialOf(const QDate &d)
{
    return double(QDate(1899, 12, 30).daysTo(d));
}

// A June with names in several roles, names that differ in letter case only, fractional and
// missing hours, rows of another project and a worker without a name, and a template whose 31st
// day column holds a formula giving 1 July: every cell of every block is what the day-by-day
// queries give, the later pass winning where its value is above 0.
TEST_F(AttendanceMonth, EveryCellIsWhatTheDayByDayQueriesGive)
{
    const QString p1 = QStringLiteral("P1");
    auto june = [](int d) { return QDate(2024, 6, d); };
    labour.own(p1, june(3), QStringLiteral("山田"), 8, 2);
    labour.own(p1, june(3), QStringLiteral("Smith"), 7.25, 0.1);
    labour.own(p1, june(3), QStringLiteral("SMITH"), 0.1, 0.2, 0.3);
    labour.own(p1, june(4), QStringLiteral("smith"), 1.5);
    labour.own(p1, june(10), QStringLiteral("山田"), 7.5, 0, 3);
    labour.own(p1, june(10), QStringLiteral("田中"), 8, 1);
    labour.own(p1, june(12), QStringLiteral("別業者"), 5);
    labour.own(p1, june(30), QStringLiteral("佐藤"), 4);
    labour.own(p1, QDate(2024, 7, 1), QStringLiteral("佐藤"), 6);   // the template's 31st column
    labour.own(p1, QDate(2024, 5, 31), QStringLiteral("佐藤"), 9);  // the month before
    labour.own(QStringLiteral("P2"), june(3), QStringLiteral("山田"), 100);
    tdb.exec(QStringLiteral("INSERT INTO T_MrkLaborer (NikkeiID, ExecutionManagementNumber, WorkingDate, Laborer, "
                            "NormalTime, OverTime, ShinyaTime) VALUES (900, 'P1', ?, NULL, 2, NULL, NULL)"),
             {june(10)});
    tdb.exec(QStringLiteral("INSERT INTO T_MrkLaborer (NikkeiID, ExecutionManagementNumber, WorkingDate, Laborer, "
                            "NormalTime, OverTime, ShinyaTime) VALUES (901, 'P1', ?, '佐藤', NULL, NULL, 1)"),
             {june(12)});
    labour.sub(p1, june(10), QStringLiteral("鈴木工業"), QStringLiteral("田中"), 4, 0, 2);
    labour.sub(p1, june(10), QStringLiteral("鈴木工業"), QStringLiteral("高橋"), 8);
    labour.sub(p1, june(11), QStringLiteral("ABC建設"), QStringLiteral("Lee"), 8, 1);
    labour.sub(p1, june(11), QStringLiteral("abc建設"), QStringLiteral("LEE"), 2);
    labour.sub(p1, june(20), QStringLiteral("abc建設"), QStringLiteral("高橋"), 3, 3, 3);
    labour.sub(QStringLiteral("P2"), june(12), QStringLiteral("別業者"), QStringLiteral("伊藤"), 9);

    const QString templatePath = dir.filePath(QStringLiteral("出面表.xlsx"));
    const double july1 = serialOf(QDate(2024, 7, 1));
    writeAttendanceTemplate(templatePath, "Sheet1", [july1](lxw_worksheet *ws) {
        worksheet_write_formula_num(ws, 1, 32, "=AF2+1", nullptr, july1);
    });
    std::vector<AttendanceNode> nodes = treeNodes(june(1));
    nodes.push_back({QStringLiteral("smith"), true});  // a spelling of its own
    nodes.push_back({QStringLiteral("abc建設"), true});
    ASSERT_GE(nodes.size(), 12u);
    const std::unique_ptr<Workbook> book = fill(templatePath, nodes, june(1));
    const Worksheet s = book->sheet(2);
    EXPECT_EQ(readFailures, 0);

    expectEveryBlockAsTheRulesSay(s, nodes, june(1), QDate(2024, 7, 1));
    // The tree: workers ascending, vendors ascending with their workers ascending, names that
    // differ in letter case only taken as one.
    QStringList texts;
    for (const AttendanceNode &n : treeNodes(june(1)))
        texts << n.text.toLower();
    EXPECT_EQ(texts.join(QLatin1Char(' ')), QStringLiteral("自社労務 （氏名なし） smith 佐藤 別業者 山田 田中 "
                                                           "外注労務 abc建設 lee 高橋 鈴木工業 田中 高橋"));
}

// 出面出力 with 全て選択する in a month where subcontracted rows have no vendor (empty and null) and
// a row has no worker's name: the blank vendor is a group named as such, listed first; it and
// every block after it get their hours, colours and totals as the rules give them.
TEST_F(AttendanceMonth, BlankVendorIsANamedGroupAndEveryBlockAfterItIsFilled)
{
    Clock::setFixed(QDateTime(QDate(2024, 6, 10), QTime(9, 0)));
    const QString p1 = QStringLiteral("P1");
    auto june = [](int d) { return QDate(2024, 6, d); };
    labour.own(p1, june(3), QStringLiteral("山田"), 8, 2);
    labour.sub(p1, june(3), QString(), QStringLiteral("高橋"), 8, 1);
    labour.sub(p1, june(4), QString(), QStringLiteral("伊藤"), 6);
    tdb.exec(QStringLiteral("INSERT INTO T_OutsourcingLaborer (NikkeiID, ExecutionManagementNumber, WorkingDate, "
                            "VendorName, Laborer, RomuId, NormalTime, OverTime, ShinyaTime) "
                            "VALUES (950, 'P1', ?, NULL, '高橋', 2, 3, 0, 1)"),
             {june(5)});
    labour.sub(p1, june(5), QStringLiteral("鈴木工業"), QStringLiteral("田中"), 7, 0, 2);
    labour.sub(p1, june(6), QStringLiteral("鈴木工業"), QString(), 5);
    labour.sub(p1, june(7), QStringLiteral("山本組"), QStringLiteral("高橋"), 4);
    labour.sub(QStringLiteral("P2"), june(3), QStringLiteral("別業者"), QStringLiteral("佐藤"), 9);

    const QString templatePath = dir.filePath(QStringLiteral("出面表.xlsx"));
    writeAttendanceTemplate(templatePath);
    ScriptedPrompter prompter;
    TF_DeduraSettei window(tdb.db(), prompter, AttendanceProject{p1, p1, QStringLiteral("工事")});
    window.setOpenDocument([](const QString &) { return true; });
    window.show();
    QTest::mouseClick(window.findChild<QPushButton *>(QStringLiteral("bt_AllSelect")), Qt::LeftButton);
    prompter.files.enqueue(templatePath);
    QTest::mouseClick(window.findChild<QPushButton *>(QStringLiteral("B_DeduraSQL")), Qt::LeftButton);
    Clock::setFixed(QDateTime());

    const std::vector<AttendanceNode> nodes = window.nodes();
    QStringList texts;
    for (const AttendanceNode &n : nodes) {
        EXPECT_TRUE(n.ticked);
        texts << n.text;
    }
    EXPECT_EQ(texts.join(QLatin1Char(' ')), QStringLiteral("自社労務 山田 外注労務 （会社名なし） 伊藤 高橋 "
                                                           "山本組 高橋 鈴木工業 （氏名なし） 田中"));
    ASSERT_FALSE(window.lastOutput().isEmpty()) << prompter.texts().join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(prompter.last().startsWith(QStringLiteral("終了しました。")));
    const std::unique_ptr<Workbook> book = Workbook::open(window.lastOutput());
    const Worksheet s = book->sheet(2);
    expectEveryBlockAsTheRulesSay(s, nodes, june(1), QDate(1899, 12, 30));
    EXPECT_EQ(readFailures, 0);
    // The blank vendor's block: 8+1 on the 3rd, 6 on the 4th, 3 (+1 late) on the 5th.
    EXPECT_EQ(s.value(22, 5).number, 9);
    EXPECT_EQ(s.value(22, 7).number, 4);
    EXPECT_EQ(s.fillIndex(19, 1), SubcontractorColour);
    // The last block, well after it, has its hours.
    EXPECT_EQ(s.value(57, 7).number, 9);
}

// Filling a month, names of the tree included, sends as many statements for two names on two days
// as for thirty names on most days of the month, and the second output prepares nothing again.
TEST_F(AttendanceMonth, FillingAMonthTakesAsManyStatementsForFewNamesAndDaysAsForMany)
{
    const QString templatePath = dir.filePath(QStringLiteral("出面表.xlsx"));
    writeAttendanceTemplate(templatePath);
    auto countsOf = [&](const QDate &first) {
        StatementCounts counted;
        for (int round = 0; round < 2; ++round) {
            const StatementCounts before = statementCounts(tdb.db());
            const std::vector<AttendanceNode> nodes = treeNodes(first);
            fill(templatePath, nodes, first);
            counted = statementCounts(tdb.db()) - before;
        }
        return counted;
    };
    labour.own(QStringLiteral("P1"), QDate(2024, 5, 2), QStringLiteral("山田"), 8);
    labour.sub(QStringLiteral("P1"), QDate(2024, 5, 9), QStringLiteral("鈴木工業"), QStringLiteral("高橋"), 6);
    const StatementCounts few = countsOf(QDate(2024, 5, 1));
    for (int day = 1; day <= 28; ++day)
        for (int w = 0; w < 12; ++w) {
            labour.own(QStringLiteral("P1"), QDate(2024, 6, day), QStringLiteral("作業員%1").arg(w), 8, w % 3);
            labour.sub(QStringLiteral("P1"), QDate(2024, 6, day), QStringLiteral("協力会社%1").arg(w % 4),
                       QStringLiteral("職人%1").arg(w), 7, 0, w % 2);
        }
    const StatementCounts many = countsOf(QDate(2024, 6, 1));
    std::printf("one month: %s\n", describe(few).c_str());
    EXPECT_EQ(few, many) << describe(few) << " / " << describe(many);
    // The names of the tree, the hours of the two tables and the vendor test: one statement each,
    // kept prepared on the connection.
    EXPECT_EQ(few.run, 5) << describe(few);
    EXPECT_EQ(few.prepared + few.released + few.transactions, 0) << describe(few);
    EXPECT_EQ(readFailures, 0);
}

}  // namespace
