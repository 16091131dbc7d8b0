// The attendance sheet written into a copy of a small template, read back from the saved file.
#include "attendance_fixture.h"

#include "spreadsheet/attendance_sheet.h"
#include "spreadsheet/attendance_store.h"

#include <QDir>
#include <QProcess>
#include <QStandardPaths>
#include <QUrl>

namespace {

constexpr int E = 5;    // the column of the 3rd day
constexpr int AG = 33;  // the 31st day column
constexpr int AH = 34;  // the totals

class AttendanceSheet : public ::testing::Test {
protected:
    TempDatabase tdb;
    int readFailures = 0;
    const AttendanceReadFailed readFailed = [this] { ++readFailures; };
    LabourRows labour{tdb};
    QTemporaryDir dir;
    QString templatePath;
    std::unique_ptr<Workbook> book;

    void SetUp() override
    {
        templatePath = dir.filePath(QStringLiteral("出面表.xlsx"));
        writeAttendanceTemplate(templatePath);
    }

    static std::vector<AttendanceNode> ticked(const QStringList &texts)
    {
        std::vector<AttendanceNode> nodes;
        for (const QString &t : texts)
            nodes.push_back({t, true});
        return nodes;
    }

    // Writes the sheet for project P1 and opens the written file; returns its filled sheet.
    Worksheet write(const std::vector<AttendanceNode> &nodes, const QDate &month)
    {
        AttendanceRequest request{QStringLiteral("P1"), QStringLiteral("市道改良工事"), month, nodes};
        const QString path =
            writeAttendanceWorkbook(templatePath, tdb.db(), request, readFailed, [](int, int) { return true; });
        EXPECT_FALSE(path.isEmpty());
        book = Workbook::open(path);
        EXPECT_EQ(book->sheetName(2), QStringLiteral("Sheet1 (2)"));
        return book->sheet(2);
    }

    QStringList files() const { return QDir(dir.path()).entryList(QDir::Files | QDir::Hidden); }
};

// Hours of one day column of a block: normal, overtime, late night, total; -1 for no value.
std::vector<double> dayHours(const Worksheet &s, int r, int column)
{
    std::vector<double> out;
    for (int i = 0; i < 4; ++i) {
        const CellValue v = s.value(r + i, column);
        out.push_back(v.kind == CellValue::Number ? v.number : -1);
    }
    return out;
}

// The colours of a block: name cell, label column, every day column and the totals, or the
// first cell that differs.
QString blockColour(const Worksheet &s, int r, int colour)
{
    if (s.fillIndex(r, 1) != colour)
        return cellName(r, 1);
    for (int i = 0; i < 5; ++i)
        for (int c = 2; c <= AH; ++c)
            if (s.fillIndex(r + i, c) != colour)
                return cellName(r + i, c);
    return QStringLiteral("ok");
}

TEST_F(AttendanceSheet, SixBlocksInTreeOrderWithHoursTotalsAndColours)
{
    const QDate may3(2024, 5, 3);
    labour.own(QStringLiteral("P1"), may3, QStringLiteral("山田"), 8, 2);
    labour.own(QStringLiteral("P1"), may3, QStringLiteral("佐藤"), 7);
    labour.sub(QStringLiteral("P1"), may3, QStringLiteral("鈴木工業"), QStringLiteral("高橋"), 6, 0, 1);
    labour.own(QStringLiteral("P2"), may3, QStringLiteral("山田"), 100);  // another project

    const Worksheet s = write(ticked({QStringLiteral("自社労務"), QStringLiteral("佐藤"), QStringLiteral("山田"),
                                      QStringLiteral("外注労務"), QStringLiteral("鈴木工業"), QStringLiteral("高橋")}),
                              QDate(2024, 5, 1));
    EXPECT_EQ(s.value(1, 1).text, QStringLiteral("工事件名　市道改良工事"));
    EXPECT_EQ(serialToDate(s.value(1, 16).number), QDate(2024, 5, 1));
    for (int k = 1; k <= 31; ++k)
        EXPECT_EQ(serialToDate(s.value(2, 2 + k).number), QDate(2024, 5, k)) << k;

    const QStringList names{QStringLiteral("自社労務"), QStringLiteral("佐藤"), QStringLiteral("山田"),
                            QStringLiteral("外注労務"), QStringLiteral("鈴木工業"), QStringLiteral("高橋")};
    for (int b = 0; b < 6; ++b)
        EXPECT_EQ(s.value(4 + 5 * b, 1).text, names[b]);
    // Before the sixth name, its block was copied below: a spare block, the note after it.
    EXPECT_TRUE(s.value(34, 1).isEmpty());
    EXPECT_EQ(s.value(35, 2).text, QStringLiteral("残業"));
    EXPECT_TRUE(s.mergedRanges().contains(QStringLiteral("A34:A38")));
    EXPECT_EQ(s.value(40, 1).text, QStringLiteral("備考"));
    EXPECT_EQ(s.formula(40, AH), QStringLiteral("SUM(AH4:AH33)"));

    // 8 normal and 2 overtime hours: 8, 2, nothing, 10.
    EXPECT_EQ(dayHours(s, 14, E), (std::vector<double>{8, 2, -1, 10}));
    EXPECT_EQ(dayHours(s, 9, E), (std::vector<double>{7, -1, -1, 7}));
    EXPECT_EQ(dayHours(s, 4, E), (std::vector<double>{15, 2, -1, 17}));  // all own-company labour
    for (int r : {19, 24, 29})  // 外注労務, the vendor, its worker
        EXPECT_EQ(dayHours(s, r, E), (std::vector<double>{6, -1, 1, 7})) << r;
    // A day without labour keeps the template's cells: no zeros.
    EXPECT_EQ(dayHours(s, 4, E - 1), (std::vector<double>{-1, -1, -1, -1}));
    EXPECT_EQ(s.numberFormat(4, E - 1), QStringLiteral("0.0"));

    for (int r = 4; r <= 29; r += 5) {
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(s.formula(r + i, AH), QStringLiteral("SUM(C%1:AG%1)").arg(r + i));
        EXPECT_TRUE(s.formula(r + 4, AH).isEmpty());
    }
    EXPECT_TRUE(s.formula(34, AH).isEmpty());

    EXPECT_EQ(blockColour(s, 4, OwnLabourColour), QStringLiteral("ok"));
    EXPECT_EQ(blockColour(s, 19, SubcontractedLabourColour), QStringLiteral("ok"));
    EXPECT_EQ(blockColour(s, 24, SubcontractorColour), QStringLiteral("ok"));
    for (int r : {9, 14, 29, 34})
        EXPECT_EQ(blockColour(s, r, -1), QStringLiteral("ok")) << r;
    EXPECT_EQ(s.fillIndex(4, 35), -1);  // nothing beyond the totals

    // The template sheet itself is left as it was, and so is the template file.
    EXPECT_TRUE(book->sheet(0).value(4, 1).isEmpty());
    EXPECT_EQ(book->sheet(0).fillIndex(4, 1), -1);
    EXPECT_EQ(Workbook::open(templatePath)->sheetCount(), 2);
    EXPECT_TRUE(files().contains(QStringLiteral("出面表_出面表_2024年05月.xlsx")));
}

TEST_F(AttendanceSheet, ThirtyDayMonthWalksTheEmptyLastColumnWithoutHours)
{
    labour.own(QStringLiteral("P1"), QDate(2024, 6, 30), QStringLiteral("山田"), 8);
    labour.own(QStringLiteral("P1"), QDate(2024, 6, 1), QStringLiteral("山田"), 4);
    const Worksheet s = write(ticked({QStringLiteral("自社労務"), QStringLiteral("山田")}), QDate(2024, 6, 1));
    EXPECT_EQ(serialToDate(s.value(2, AG - 1).number), QDate(2024, 6, 30));
    EXPECT_TRUE(s.value(2, AG).isEmpty());
    EXPECT_EQ(dayHours(s, 4, AG - 1), (std::vector<double>{8, -1, -1, 8}));
    EXPECT_EQ(dayHours(s, 4, 3), (std::vector<double>{4, -1, -1, 4}));
    EXPECT_EQ(dayHours(s, 4, AG), (std::vector<double>{-1, -1, -1, -1}));
    EXPECT_EQ(s.fillIndex(8, AG), OwnLabourColour);
    EXPECT_EQ(blockColour(s, 4, OwnLabourColour), QStringLiteral("ok"));
    EXPECT_TRUE(s.value(14, 1).isEmpty());  // only two blocks: no copy below
    EXPECT_EQ(s.value(35, 1).text, QStringLiteral("備考"));
}

TEST_F(AttendanceSheet, DayCellsBeyondTheMonthBlankOrUnreadable)
{
    labour.own(QStringLiteral("P1"), QDate(2024, 6, 30), QStringLiteral("山田"), 8);
    // The template blanks the 31st day when the month has none.
    writeAttendanceTemplate(templatePath, "Sheet1", [](lxw_worksheet *ws) {
        worksheet_write_formula_str(ws, 1, 32, "=IF(DAY(AF2+1)=1,\"\",AF2+1)", nullptr, "");
    });
    const Worksheet s = write(ticked({QStringLiteral("自社労務")}), QDate(2024, 6, 1));
    EXPECT_EQ(s.formula(2, AG), QStringLiteral("IF(DAY(AF2+1)=1,\"\",AF2+1)"));
    EXPECT_EQ(dayHours(s, 4, AG - 1), (std::vector<double>{8, -1, -1, 8}));
    EXPECT_EQ(dayHours(s, 4, AG), (std::vector<double>{-1, -1, -1, -1}));
    EXPECT_EQ(s.fillIndex(4, AG), OwnLabourColour);

    // A day cell that is neither a date nor a number stops the output; nothing is written.
    const QString odd = dir.filePath(QStringLiteral("odd.xlsx"));
    writeAttendanceTemplate(odd, "Sheet1", [](lxw_worksheet *ws) { worksheet_write_string(ws, 1, 32, "なし", nullptr); });
    const QStringList before = files();
    AttendanceRequest request{QStringLiteral("P1"), QString(), QDate(2024, 6, 1), ticked({QStringLiteral("自社労務")})};
    try {
        writeAttendanceWorkbook(odd, tdb.db(), request, readFailed, [](int, int) { return true; });
        ADD_FAILURE();
    } catch (const WorkbookError &e) {
        EXPECT_EQ(e.message(), QStringLiteral("シート「Sheet1 (2)」のセル AG2 が日付として読めません。"));
    }
    EXPECT_EQ(files(), before);
}

TEST_F(AttendanceSheet, NameInTwoRolesAndVendorNamesOfOtherProjects)
{
    const QDate june5(2024, 6, 5);
    constexpr int G = 7;
    labour.own(QStringLiteral("P1"), june5, QStringLiteral("田中"), 8, 1);
    labour.sub(QStringLiteral("P1"), june5, QStringLiteral("鈴木工業"), QStringLiteral("田中"), 4, 0, 2);
    // An own-company worker whose name is a vendor's name, in another project only.
    labour.own(QStringLiteral("P1"), june5, QStringLiteral("別業者"), 5);
    labour.sub(QStringLiteral("P2"), june5, QStringLiteral("別業者"), QStringLiteral("伊藤"), 9);

    const Worksheet s = write(ticked({QStringLiteral("自社労務"), QStringLiteral("別業者"), QStringLiteral("田中"),
                                      QStringLiteral("外注労務"), QStringLiteral("鈴木工業"), QStringLiteral("田中")}),
                              QDate(2024, 6, 1));
    // Each cell shows the subcontracted value where there is one, else the own-company value.
    EXPECT_EQ(dayHours(s, 14, G), (std::vector<double>{4, 1, 2, 6}));
    EXPECT_EQ(dayHours(s, 29, G), (std::vector<double>{4, 1, 2, 6}));
    // The vendor colour follows the name across all projects; its own hours are still there,
    // and no vendor hours come from the other project.
    EXPECT_EQ(blockColour(s, 9, SubcontractorColour), QStringLiteral("ok"));
    EXPECT_EQ(dayHours(s, 9, G), (std::vector<double>{5, -1, -1, 5}));
    EXPECT_EQ(blockColour(s, 24, SubcontractorColour), QStringLiteral("ok"));
    EXPECT_EQ(blockColour(s, 14, -1), QStringLiteral("ok"));
}

// A block without a name stands for nobody: it gets no hours, and the blocks after it are filled.
TEST_F(AttendanceSheet, EmptyNameGetsNoHoursAndUntickedNodesGetNoBlock)
{
    labour.own(QStringLiteral("P1"), QDate(2024, 6, 3), QStringLiteral("山田"), 8);
    std::vector<AttendanceNode> nodes{{QStringLiteral("自社労務"), true},
                                      {QStringLiteral("佐藤"), false},
                                      {QString(), true},
                                      {QStringLiteral("山田"), true}};
    const Worksheet s = write(nodes, QDate(2024, 6, 1));
    EXPECT_EQ(dayHours(s, 4, E), (std::vector<double>{8, -1, -1, 8}));
    EXPECT_TRUE(s.value(9, 1).isEmpty());
    EXPECT_EQ(dayHours(s, 9, E), (std::vector<double>{-1, -1, -1, -1}));
    EXPECT_EQ(s.value(14, 1).text, QStringLiteral("山田"));
    EXPECT_EQ(dayHours(s, 14, E), (std::vector<double>{8, -1, -1, 8}));
    EXPECT_EQ(s.formula(14, AH), QStringLiteral("SUM(C14:AG14)"));
    EXPECT_TRUE(s.formula(19, AH).isEmpty());
}

TEST_F(AttendanceSheet, CancelOrAMissingSheetWritesNothing)
{
    labour.own(QStringLiteral("P1"), QDate(2024, 6, 3), QStringLiteral("山田"), 8);
    AttendanceRequest request{QStringLiteral("P1"), QStringLiteral("工事"), QDate(2024, 6, 1),
                              ticked({QStringLiteral("自社労務"), QStringLiteral("山田")})};
    int calls = 0;
    const QString path =
        writeAttendanceWorkbook(templatePath, tdb.db(), request, readFailed, [&](int done, int total) {
            EXPECT_LE(done, total);
            return ++calls < 20;  // cancelled partway through the first pass
        });
    EXPECT_TRUE(path.isEmpty());
    EXPECT_EQ(calls, 20);
    EXPECT_EQ(files(), QStringList{QStringLiteral("出面表.xlsx")});

    const QString other = dir.filePath(QStringLiteral("other.xlsx"));
    writeAttendanceTemplate(other, "Data");
    try {
        writeAttendanceWorkbook(other, tdb.db(), request, readFailed, [](int, int) { return true; });
        ADD_FAILURE();
    } catch (const WorkbookError &e) {
        EXPECT_EQ(e.message(), QStringLiteral("テンプレートのブックに「Sheet1」という名前のシートがありません。"));
    }
    EXPECT_EQ(files().size(), 2);
}

TEST_F(AttendanceSheet, FailedDayQueryIsReportedAndTheDayLeftAlone)
{
    tdb.exec(QStringLiteral("DROP TABLE T_MrkLaborer"));
    const Worksheet s = write(ticked({QStringLiteral("自社労務")}), QDate(2024, 6, 1));
    EXPECT_EQ(readFailures, 31);
    EXPECT_EQ(dayHours(s, 4, E), (std::vector<double>{-1, -1, -1, -1}));
    EXPECT_EQ(blockColour(s, 4, OwnLabourColour), QStringLiteral("ok"));
}

TEST_F(AttendanceSheet, NextOutputTakesAFreeName)
{
    labour.own(QStringLiteral("P1"), QDate(2024, 6, 3), QStringLiteral("山田"), 8, 2);
    write(ticked({QStringLiteral("自社労務"), QStringLiteral("山田")}), QDate(2024, 6, 1));
    write(ticked({QStringLiteral("自社労務")}), QDate(2024, 6, 1));
    EXPECT_TRUE(files().contains(QStringLiteral("出面表_出面表_2024年06月.xlsx")));
    EXPECT_TRUE(files().contains(QStringLiteral("出面表_出面表_2024年06月 (2).xlsx")));
}

// A spreadsheet program opens the filled workbook and computes its formulas from the written
// cells: the template's weekday row and its blank for a missing 31st day, and the month totals.
TEST_F(AttendanceSheet, LibreOfficeComputesTheFilledSheet)
{
    const QString office = QStandardPaths::findExecutable(QStringLiteral("soffice"));
    if (office.isEmpty())
        GTEST_SKIP() << "LibreOffice is not installed";
    writeAttendanceTemplate(templatePath, "Sheet1", [](lxw_worksheet *ws) {
        for (int c = 2; c <= 32; ++c) {
            const std::string col = columnName(c + 1).toStdString();
            const std::string weekday = "=IF(" + col + "2=\"\",\"\",WEEKDAY(" + col + "2))";
            worksheet_write_formula(ws, 2, lxw_col_t(c), weekday.c_str(), nullptr);
        }
        worksheet_write_formula_str(ws, 1, 32, "=IF(DAY(AF2+1)=1,\"\",AF2+1)", nullptr, "");
    });
    labour.own(QStringLiteral("P1"), QDate(2024, 6, 3), QStringLiteral("山田"), 8, 2);
    labour.own(QStringLiteral("P1"), QDate(2024, 6, 4), QStringLiteral("山田"), 7.5);
    write(ticked({QStringLiteral("自社労務"), QStringLiteral("山田")}), QDate(2024, 6, 1));

    // Every sheet as a CSV file of its own, values as the program computes them.
    QProcess p;
    p.start(office, {QStringLiteral("-env:UserInstallation=") +
                         QUrl::fromLocalFile(dir.filePath(QStringLiteral("profile"))).toString(),
                     QStringLiteral("--headless"), QStringLiteral("--convert-to"),
                     QStringLiteral("csv:Text - txt - csv (StarCalc):44,34,76,1,,1033,false,false,false,false,false,-1"),
                     QStringLiteral("--outdir"), dir.filePath(QStringLiteral("csv")),
                     dir.filePath(QStringLiteral("出面表_出面表_2024年06月.xlsx"))});
    ASSERT_TRUE(p.waitForFinished(180000));
    QFile csv(dir.filePath(QStringLiteral("csv/出面表_出面表_2024年06月-Sheet1 (2).csv")));
    ASSERT_TRUE(csv.open(QIODevice::ReadOnly)) << p.readAllStandardError().toStdString();
    std::vector<QStringList> rows;
    for (const QByteArray &line : csv.readAll().split('\n'))
        rows.push_back(QString::fromUtf8(line).trimmed().split(QLatin1Char(',')));
    ASSERT_GE(rows.size(), 13u);
    auto cell = [&](int row, int column) {
        const QStringList &r = rows.at(size_t(row - 1));
        QString text = column <= r.size() ? r.at(column - 1) : QString();
        return text.remove(QLatin1Char('"'));
    };
    EXPECT_EQ(cell(1, 1), QStringLiteral("工事件名　市道改良工事"));
    EXPECT_EQ(cell(3, 3), QStringLiteral("7"));   // 1 June 2024, a Saturday
    EXPECT_EQ(cell(3, 5), QStringLiteral("2"));   // 3 June, a Monday
    EXPECT_EQ(cell(3, 32), QStringLiteral("1"));  // 30 June, a Sunday
    EXPECT_EQ(cell(2, AG), QString());            // no 31st day
    EXPECT_EQ(cell(3, AG), QString());
    EXPECT_EQ(cell(9, E), QStringLiteral("8"));
    EXPECT_EQ(cell(9, AH), QStringLiteral("15.5"));
    EXPECT_EQ(cell(10, AH), QStringLiteral("2"));
    EXPECT_EQ(cell(12, AH), QStringLiteral("17.5"));
    EXPECT_EQ(cell(4, AH), QStringLiteral("15.5"));
}

}  // namespace
