// The daily report printout on its paginated result: what comes from the editor, what comes from the
// stored reports and labour rows, and how the pages break.
#include "printing/daily_report_preview.h"
#include "printing/daily_report_printout.h"
#include "printing/print_preview.h"

#include "common/comma_text.h"
#include "common/prompter.h"
#include "support/page_checks.h"
#include "support/scripted_prompter.h"
#include "support/temp_database.h"

#include <QApplication>
#include <QFile>
#include <QPrintPreviewDialog>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <gtest/gtest.h>

using namespace printing;

// Readable texts in failure messages.
inline void PrintTo(const QString &s, std::ostream *os)
{
    *os << '"' << s.toStdString() << '"';
}

namespace {

const QString P1 = QStringLiteral("K-2024-01");
const QDate Day(2024, 9, 5);

class DailyReport : public ::testing::Test {
protected:
    TempDatabase tdb;
    ScriptedPrompter prompter;

    void SetUp() override
    {
        tdb.exec(QStringLiteral("INSERT INTO T_ConstructionInformation (ExecutionManagementNumber, ClientName,"
                                " ConstructionSubject, DeliveryDestination, Start, \"End\", FieldAgent)"
                                " VALUES (?, ?, ?, ?, ?, ?, ?)"),
                 {P1, QStringLiteral("山田建設"), QStringLiteral("第一工区配管工事"), QStringLiteral("日本製鉄所"),
                  QDate(2024, 4, 1), QDate(2025, 3, 31), QStringLiteral("木村")});
    }

    int addReport(const QDate &date, const QStringList &work, const QDate &plan, const QStringList &next,
                  const QString &project = P1)
    {
        tdb.exec(QStringLiteral("INSERT INTO T_ConstructionSitelog (ExecutionManagementNumber, WorkingDate, Weather,"
                                " WorkDetail, WorkingPlanDate, NextWorkSchedule, Kousyu, Syubetu, Saibetu, Suryou, Tani)"
                                " VALUES (?, ?, '晴れ', ?, ?, ?, '配管工', '鋼管', '溶接', 12.5, 'm')"),
                 {project, date, linesToCommaText(work), plan, linesToCommaText(next)});
        return tdb.scalar(QStringLiteral("SELECT MAX(NikkeiID) FROM T_ConstructionSitelog")).toInt();
    }

    void addOwn(int id, const QString &type, const QString &name, double normal, double over, const QString &start,
                const QString &end, const QDate &date = Day)
    {
        tdb.exec(QStringLiteral("INSERT INTO T_MrkLaborer (NikkeiID, ExecutionManagementNumber, WorkingDate, LaborType,"
                                " Laborer, RomuId, NormalTime, OverTime, ShinyaTime, StartTime, EndTime)"
                                " VALUES (?, ?, ?, ?, ?, 1, ?, ?, 0, ?, ?)"),
                 {id, P1, date, type, name, normal, over, start, end});
    }

    void addOut(int id, const QString &vendor, const QString &name, int normal, const QString &start,
                const QString &end)
    {
        tdb.exec(QStringLiteral("INSERT INTO T_OutsourcingLaborer (NikkeiID, ExecutionManagementNumber, WorkingDate,"
                                " Outsourcing_Type, VendorName, LaborType, Laborer, RomuId, NormalTime, OverTime,"
                                " ShinyaTime, StartTime, EndTime) VALUES (?, ?, ?, '建設業', ?, '普通作業員', ?, 1, ?, 0, 0, ?, ?)"),
                 {id, P1, Day, vendor, name, normal, start, end});
    }

    DailyReportPrintInput input(int reportId, const QString &weather = QStringLiteral("晴れ")) const
    {
        DailyReportPrintInput in;
        in.projectNumber = P1;
        in.listProjectNumber = P1;
        in.reportId = reportId;
        in.workingDate = Day;
        in.weather = weather;
        in.ruikei = QStringLiteral("37.5m");
        return in;
    }

    PaginatedReport pages(const DailyReportPrintInput &in)
    {
        const DailyReportContent content = collectDailyReport(tdb.db(), in);
        failures = content.failures;
        return dailyReportPages(content);
    }
    QStringList failures;

    // The text of the cell whose top-left corner is at (x, y) in band millimetres of the page header
    // (margins 20 mm; on the first page the title band of 20 mm comes first).
    static QString at(const Page &page, double x, double y, double bandTop)
    {
        for (const PlacedCell &c : page.cells)
            if (qAbs(c.rect.left() - 20 - x) < 1e-6 && qAbs(c.rect.top() - bandTop - y) < 1e-6)
                return c.text;
        return QStringLiteral("<none>");
    }
};

// The labour rows of a page under the page header starting at `listsTop`: the texts of the cells of
// each 6 mm row joined by "|", one string per row.
QStringList labourRows(const Page &page, double firstColumnWidth, double listsTop)
{
    QStringList rows;
    QString row;
    double top = -1;
    for (const PlacedCell &c : page.cells) {
        if (c.rect.height() != 6 || !c.framed || c.rect.top() < listsTop)
            continue;
        if (c.rect.left() == 20 && c.rect.width() == firstColumnWidth) {
            if (!row.isEmpty())
                rows << row;
            row.clear();
            top = c.rect.top();
        }
        if (c.rect.top() == top)
            row += (row.isEmpty() ? QString() : QStringLiteral("|")) + c.text;
    }
    if (!row.isEmpty())
        rows << row;
    return rows;
}

}  // namespace

TEST_F(DailyReport, HeaderValuesAtTheirPlaces)
{
    const int id = addReport(Day, {QStringLiteral("足場組立"), QStringLiteral("資材 搬入")}, Day.addDays(1),
                             {QStringLiteral("配管溶接")});
    const PaginatedReport report = pages(input(id));
    ASSERT_EQ(report.pages.size(), 1);
    const Page &p = report.pages[0];
    const double h = 40;  // the page header starts under the 20 mm title band

    EXPECT_EQ(at(p, 125, 0, 20), QStringLiteral("確　　　　　　認　"));
    EXPECT_EQ(at(p, 0, 2.6, h), QStringLiteral("工　　事　　日　　報"));
    EXPECT_EQ(cellOf(p, QStringLiteral("工　　事　　日　　報")).font, (CellFont{Face::Title, 26, false}));
    EXPECT_EQ(at(p, 30, 15, h), QStringLiteral("第一工区配管工事"));
    EXPECT_EQ(at(p, 30, 21, h), QStringLiteral("山田建設"));
    EXPECT_EQ(at(p, 30, 27, h), QStringLiteral("日本製鉄所"));
    EXPECT_EQ(at(p, 30, 33, h), QStringLiteral("木村"));
    EXPECT_EQ(at(p, 30, 39, h), QStringLiteral("2024/04/01　　～　　2025/03/31　"));
    EXPECT_EQ(at(p, 30, 45, h), QStringLiteral("配管工"));
    EXPECT_EQ(at(p, 85, 45, h), QStringLiteral("鋼管"));
    EXPECT_EQ(at(p, 140, 45, h), QStringLiteral("溶接"));
    EXPECT_EQ(at(p, 30, 51, h), QStringLiteral("12.5m"));
    EXPECT_EQ(at(p, 85, 51, h), QStringLiteral("37.5m"));
    EXPECT_EQ(at(p, 0, 57, h), QStringLiteral("（　当　日　）\n令和6年 9月 5日(木)\n晴れ\nの作業内容"));
    EXPECT_EQ(at(p, 30, 57, h), QStringLiteral("足場組立\n資材 搬入"));
    EXPECT_EQ(cellOf(p, QStringLiteral("足場組立\n資材 搬入")).lines,
              (QStringList{QStringLiteral("足場組立"), QStringLiteral("資材 搬入")}));
    EXPECT_TRUE(p.contains(QStringLiteral("（次回の作業予定）\n令和6年 9月 6日(金)")));
    EXPECT_TRUE(p.contains(QStringLiteral("配管溶接")));
    EXPECT_TRUE(p.contains(QStringLiteral("自　社　労　務")));  // headings print with empty lists
    EXPECT_TRUE(p.contains(QStringLiteral("外　注　労　務")));
    EXPECT_EQ(cellOf(p, QStringLiteral("1/1")).rect, QRectF(190, 272, 20, 5));
    EXPECT_TRUE(failures.isEmpty());
}

TEST_F(DailyReport, WorkTextsOfTheDayAndPlannedWorkOfThePlannedDate)
{
    const QDate plan = Day.addDays(3);
    addReport(Day.addDays(-2), {QStringLiteral("前の日")}, plan, {QStringLiteral("前日からの予定")});
    const int first = addReport(Day, {QStringLiteral("午前の作業")}, plan, {QStringLiteral("予定A")});
    addReport(Day, {QStringLiteral("午後の作業"), QStringLiteral("片付け")}, plan, {QStringLiteral("予定B")});
    addReport(Day.addDays(1), {QStringLiteral("翌日")}, plan.addDays(1), {QStringLiteral("別の日の予定")});
    addReport(Day, {QStringLiteral("他の工事")}, plan, {QStringLiteral("他の工事の予定")}, QStringLiteral("K-OTHER"));

    // The weather as the editor shows it (not saved) prints; the work text is the stored one.
    const PaginatedReport report = pages(input(first, QStringLiteral("雨")));
    const Page &p = report.pages[0];
    EXPECT_TRUE(p.contains(QStringLiteral("午前の作業\n午後の作業\n片付け")));
    EXPECT_TRUE(p.contains(QStringLiteral("前日からの予定\n予定A\n予定B")));
    EXPECT_TRUE(p.contains(QStringLiteral("（　当　日　）\n令和6年 9月 5日(木)\n雨\nの作業内容")));
    EXPECT_TRUE(p.contains(QStringLiteral("（次回の作業予定）\n令和6年 9月 8日(日)")));
}

// The planned date is that of the day's first report in planned-date order, where a report without
// one comes first, on either database engine: then nothing planned prints.
TEST_F(DailyReport, DayReportWithoutPlannedDateLeavesThePlannedWorkEmpty)
{
    const int id = addReport(Day, {QStringLiteral("午前の作業")}, Day.addDays(1), {QStringLiteral("予定B")});
    addReport(Day, {QStringLiteral("午後の作業")}, QDate(), {QStringLiteral("予定なし")});
    const Page p = pages(input(id)).pages[0];
    EXPECT_TRUE(p.contains(QStringLiteral("午前の作業\n午後の作業")));
    EXPECT_TRUE(p.contains(QStringLiteral("（次回の作業予定）\n")));
    EXPECT_FALSE(p.contains(QStringLiteral("予定B")));
    EXPECT_TRUE(failures.isEmpty());
}

TEST_F(DailyReport, LabourGroupedByWorker)
{
    const int id = addReport(Day, {}, Day.addDays(1), {});
    const int other = addReport(Day, {}, Day.addDays(1), {});
    addOwn(id, QStringLiteral("世話役"), QStringLiteral("山田"), 4, 0, QStringLiteral("08:00"), QStringLiteral("12:00"));
    addOwn(id, QStringLiteral("世話役"), QStringLiteral("山田"), 4, 1.5, QStringLiteral("13:00"), QStringLiteral("17:00"));
    addOwn(id, QStringLiteral("普通作業員"), QStringLiteral("田中"), 7.5, 0, QStringLiteral("09:00"), QStringLiteral("17:30"));
    addOwn(id, QStringLiteral("世話役"), QStringLiteral("山田"), 8, 0, QStringLiteral("08:00"), QStringLiteral("17:00"),
           Day.addDays(1));  // another day
    addOut(id, QStringLiteral("佐藤工業"), QStringLiteral("鈴木"), 4, QStringLiteral("08:00"), QStringLiteral("12:00"));
    addOut(id, QStringLiteral("佐藤工業"), QStringLiteral("鈴木"), 4, QStringLiteral("13:00"), QStringLiteral("17:00"));
    addOut(other, QStringLiteral("佐藤工業"), QStringLiteral("鈴木"), 2, QStringLiteral("17:00"), QStringLiteral("19:00"));
    addOut(id, QStringLiteral("高橋組"), QStringLiteral("鈴木"), 8, QStringLiteral("08:00"), QStringLiteral("17:00"));

    const Page p = pages(input(id)).pages[0];
    const QStringList rows = labourRows(p, 30, 20 + 20 + 87);
    EXPECT_EQ(rows, (QStringList{
                        QStringLiteral("労　　務　　種　　別|氏　　　　　　　　名|就業時間|残業時間|深夜時間|始業時間|終業時間"),
                        QStringLiteral("世話役|山田|8|1.5|0|08:00|17:00"),
                        QStringLiteral("普通作業員|田中|7.5|0|0|09:00|17:30"),
                        QStringLiteral("会　　社　　名|労　　務　　種　　別|氏　　　　　　　　名|就業時間|残業時間|深夜時間|始業時間|終業時間"),
                        QStringLiteral("佐藤工業|普通作業員|鈴木|8|0|0|08:00|17:00"),
                        QStringLiteral("高橋組|普通作業員|鈴木|8|0|0|08:00|17:00"),
                        QStringLiteral("佐藤工業|普通作業員|鈴木|2|0|0|17:00|19:00"),
                    }));
}

TEST_F(DailyReport, ManyLabourRowsContinueOnTheNextPage)
{
    const int id = addReport(Day, {QStringLiteral("配管")}, Day.addDays(1), {QStringLiteral("続き")});
    for (int i = 1; i <= 25; ++i)
        addOwn(id, QStringLiteral("普通作業員"), QStringLiteral("作業員%1").arg(i, 2, 10, QLatin1Char('0')), 8, 0,
               QStringLiteral("08:00"), QStringLiteral("17:00"));
    const PaginatedReport report = pages(input(id));
    ASSERT_EQ(report.pages.size(), 2);
    const Page &p1 = report.pages[0];
    const Page &p2 = report.pages[1];

    EXPECT_TRUE(p1.contains(QStringLiteral("確　　　　　　認　")));
    EXPECT_FALSE(p2.contains(QStringLiteral("確　　　　　　認　")));
    for (const Page *p : {&p1, &p2}) {
        EXPECT_TRUE(p->contains(QStringLiteral("工　　事　　日　　報")));
        EXPECT_TRUE(p->contains(QStringLiteral("第一工区配管工事")));
        EXPECT_TRUE(p->contains(QStringLiteral("配管")));
    }
    // Page 1 has room for 21 rows under its 20 + 87 + 15 mm of headers.
    EXPECT_TRUE(p1.contains(QStringLiteral("作業員21")));
    EXPECT_FALSE(p1.contains(QStringLiteral("作業員22")));
    EXPECT_TRUE(p2.contains(QStringLiteral("作業員22")));
    // The list's heading and column heads again above the rows continued.
    EXPECT_EQ(cellOf(p2, QStringLiteral("自　社　労　務")).rect.top(), 20 + 87);
    EXPECT_EQ(cellOf(p2, QStringLiteral("労　　務　　種　　別")).rect.top(), 20 + 87 + 9);
    EXPECT_EQ(cellOf(p2, QStringLiteral("作業員22")).rect.top(), 20 + 87 + 15);
    EXPECT_TRUE(p2.contains(QStringLiteral("外　注　労　務")));
    EXPECT_TRUE(p2.contains(QStringLiteral("続き")));
    EXPECT_TRUE(p1.contains(QStringLiteral("1/2")));
    EXPECT_TRUE(p2.contains(QStringLiteral("2/2")));
}

TEST_F(DailyReport, KeptQuirkNoStoredReportForTheDatePrintsWithEmptyBlocks)
{
    const int id = addReport(Day, {QStringLiteral("配管")}, Day.addDays(1), {QStringLiteral("続き")});
    DailyReportPrintInput in = input(id);
    in.workingDate = Day.addDays(10);  // changed in the editor and not saved
    const PaginatedReport report = pages(in);
    ASSERT_EQ(report.pages.size(), 1);
    const Page &p = report.pages[0];
    EXPECT_TRUE(p.contains(QStringLiteral("（次回の作業予定）\n")));
    EXPECT_FALSE(p.contains(QStringLiteral("配管")));
    EXPECT_FALSE(p.contains(QStringLiteral("続き")));
    EXPECT_TRUE(p.contains(QStringLiteral("（　当　日　）\n令和6年 9月 15日(日)\n晴れ\nの作業内容")));
    EXPECT_TRUE(failures.isEmpty());
}

TEST_F(DailyReport, DatabaseErrorInOneQueryIsReportedAndTheRestPrints)
{
    const int id = addReport(Day, {QStringLiteral("配管")}, Day.addDays(1), {});
    addOut(id, QStringLiteral("佐藤工業"), QStringLiteral("鈴木"), 8, QStringLiteral("08:00"), QStringLiteral("17:00"));
    tdb.exec(QStringLiteral("DROP TABLE T_MrkLaborer"));
    const PaginatedReport report = pages(input(id));
    EXPECT_EQ(failures, QStringList{dbInvalidMessage()});
    EXPECT_TRUE(report.pages[0].contains(QStringLiteral("鈴木")));
    EXPECT_TRUE(report.pages[0].contains(QStringLiteral("配管")));
}

// The planned work cannot be read: the message ends with the line break and no date, since the
// planned-work query that would name it has no row; the work text read before it still prints.
TEST_F(DailyReport, PlannedWorkThatCannotBeReadIsReportedWithoutADate)
{
    const int id = addReport(Day, {QStringLiteral("配管")}, Day.addDays(1), {QStringLiteral("続き")});
    tdb.exec(QStringLiteral("ALTER TABLE T_ConstructionSitelog RENAME TO T_SitelogMoved"));
    tdb.exec(QStringLiteral("CREATE VIEW T_ConstructionSitelog AS SELECT NikkeiID, ExecutionManagementNumber,"
                            " WorkingDate, WorkDetail, WorkingPlanDate, Kousyu, Syubetu, Saibetu, Suryou, Tani"
                            " FROM T_SitelogMoved"));
    const Page p = pages(input(id)).pages[0];
    EXPECT_EQ(failures, QStringList{dbInvalidMessage() + QStringLiteral("\r")});
    EXPECT_TRUE(p.contains(QStringLiteral("配管")));
    EXPECT_TRUE(p.contains(QStringLiteral("（次回の作業予定）\n")));
    EXPECT_FALSE(p.contains(QStringLiteral("続き")));
}

// Both labour lists continued over three pages: every page that carries labour rows has that
// list's column heads above them, read back from the PDF's text page by page.
TEST_F(DailyReport, ContinuedLabourRowsHaveTheirColumnHeadsOnEveryPage)
{
    const int id = addReport(Day, {QStringLiteral("配管")}, Day.addDays(1), {QStringLiteral("続き")});
    for (int i = 1; i <= 40; ++i)
        addOwn(id, QStringLiteral("普通作業員"), QStringLiteral("作業員%1").arg(i, 2, 10, QLatin1Char('0')), 8, 0,
               QStringLiteral("08:00"), QStringLiteral("17:00"));
    for (int i = 1; i <= 20; ++i)
        addOut(id, QStringLiteral("鈴木工業"), QStringLiteral("職人%1").arg(i, 2, 10, QLatin1Char('0')), 8,
               QStringLiteral("08:00"), QStringLiteral("17:00"));
    const PaginatedReport report = pages(input(id));
    ASSERT_EQ(report.pages.size(), 3);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("日報.pdf"));
    QString error;
    ASSERT_TRUE(writePdf(report, path, QStringLiteral("工事日報"), &error)) << error.toStdString();
    for (int page = 1; page <= 3; ++page) {
        SCOPED_TRACE(page);
        QProcess p;
        p.start(QStringLiteral("pdftotext"),
                {QStringLiteral("-layout"), QStringLiteral("-f"), QString::number(page), QStringLiteral("-l"),
                 QString::number(page), path, QStringLiteral("-")});
        p.waitForFinished(30000);
        QStringList lines;
        for (const QString &line : QString::fromUtf8(p.readAllStandardOutput()).split(QLatin1Char('\n')))
            lines << line.simplified().remove(QLatin1Char(' ')).remove(QChar(0x3000));
        const QString text = lines.join(QLatin1Char('\n'));
        // Each list's column heads stand on the line before its first row on the page.
        for (const auto &[row, heads] :
             {std::pair{QStringLiteral("作業員\\d"),
                        QStringLiteral("労務種別氏名就業時間残業時間深夜時間始業時間終業時間")},
              std::pair{QStringLiteral("職人\\d"),
                        QStringLiteral("会社名労務種別氏名就業時間残業時間深夜時間始業時間終業時間")}}) {
            const QRegularExpression name(row);
            const auto first =
                std::find_if(lines.begin(), lines.end(), [&](const QString &l) { return l.contains(name); });
            if (first == lines.end())
                continue;
            ASSERT_NE(first, lines.begin());
            EXPECT_EQ(*(first - 1), heads) << text.toStdString();
        }
    }
    // Own-company rows on pages 1 and 2, subcontracted ones on pages 2 and 3.
    EXPECT_TRUE(report.pages[1].contains(QStringLiteral("作業員40")));
    EXPECT_TRUE(report.pages[1].contains(QStringLiteral("職人01")));
    EXPECT_TRUE(report.pages[2].contains(QStringLiteral("職人20")));
    EXPECT_TRUE(report.pages[2].contains(QStringLiteral("会　　社　　名")));
}

TEST_F(DailyReport, PdfFromThePreviewGivesBackTheJapaneseTexts)
{
    const int id = addReport(Day, {QStringLiteral("日報の工事"), QStringLiteral("月木の作業")}, Day.addDays(1),
                             {QStringLiteral("山田の予定")});
    addOwn(id, QStringLiteral("世話役"), QStringLiteral("山田"), 8, 0, QStringLiteral("08:00"), QStringLiteral("17:00"));
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("日報.pdf"));
    prompter.files.enqueue(path);

    // Inside the preview: save a PDF through its button, then close it.
    bool sawPreview = false;
    QTimer::singleShot(0, [&]() {
        auto *dialog = qobject_cast<QPrintPreviewDialog *>(QApplication::activeModalWidget());
        if (!dialog)
            return;
        sawPreview = true;
        if (QAction *pdf = dialog->findChild<QAction *>(QStringLiteral("act_SavePdf")))
            pdf->trigger();
        dialog->reject();
    });
    showDailyReportPreview(nullptr, prompter, tdb.db(), input(id));
    EXPECT_TRUE(sawPreview);
    ASSERT_TRUE(QFile::exists(path)) << prompter.texts().join(QLatin1Char('\n')).toStdString();

    QProcess p;
    p.start(QStringLiteral("pdftotext"), {path, QStringLiteral("-")});
    p.waitForFinished(30000);
    const QString text = QString::fromUtf8(p.readAllStandardOutput());
    for (const QString &t : {QStringLiteral("日報の工事"), QStringLiteral("月木の作業"), QStringLiteral("山田の予定"),
                             QStringLiteral("第一工区配管工事"), QStringLiteral("山田建設"), QStringLiteral("日本製鉄所"),
                             QStringLiteral("令和6年 9月 5日(木)")})
        EXPECT_TRUE(text.contains(t)) << t.toStdString() << " in\n" << text.toStdString();

    // The spaced-out labels: pdftotext gives their blanks back as blanks of its own (the text layer
    // itself holds the ideographic ones), so they are compared line by line without blanks.
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), path, QStringLiteral("-")});
    p.waitForFinished(30000);
    QStringList lines;
    for (const QString &line : QString::fromUtf8(p.readAllStandardOutput()).split(QLatin1Char('\n')))
        lines << line.simplified().remove(QLatin1Char(' '));
    for (const char *label : {"確　　　　　　認　", "工　　事　　日　　報", "工　　　事　　　名", "客　　　先　　　名",
                              "納　　　入　　　先", "現　場　代　理　人", "工　　　　　　　　期", "工　　　　　　　　種",
                              "種　　　　　　別", "細　　　　　　別", "数　　　　　　　　量", "累　　　　　　計",
                              "（　当　日　）", "の作業内容", "自　社　労　務", "労　　務　　種　　別",
                              "氏　　　　　　　　名", "就業時間", "残業時間", "深夜時間", "始業時間", "終業時間",
                              "外　注　労　務", "会　　社　　名", "（次回の作業予定）", "1/1"}) {
        const QString bare = QString::fromUtf8(label).remove(QChar(0x3000));
        EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [&](const QString &l) { return l.contains(bare); }))
            << label << " in\n" << lines.join(QLatin1Char('\n')).toStdString();
    }
}
