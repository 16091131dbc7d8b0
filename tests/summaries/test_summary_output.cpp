// The summaries' printed forms read back: the closing month beside the work-type list's title, a
// block continued on the next page starting with its work type, the print date inside the margin.
#include "printing/output_files.h"
#include "summaries/summary_output.h"
#include "summaries/summary_table.h"

#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace printing;

namespace {

// One block of a work-type list: its work-type row, `labourRows` labour rows, the total row.
void addBlock(TextTable &t, const QString &kousyu, int labourRows)
{
    t.rows << QStringList{kousyu, QStringLiteral("種別") + kousyu, QStringLiteral("細別"), "", ""};
    t.rows << QStringList{"", QStringLiteral("自社労務"), "", QStringLiteral("時間"), QStringLiteral("9.00")};
    for (int i = 0; i < labourRows; ++i)
        t.rows << QStringList{"", "", QStringLiteral("配管工%1").arg(i), QStringLiteral("時間"),
                              QStringLiteral("9.00")};
    t.rows << QStringList{"", QStringLiteral("合　計"), QStringLiteral("日報数量"), QStringLiteral("m"),
                          QStringLiteral("1.00")};
}

const PlacedCell *firstFramedBelowHeader(const Page &page, const QString &titleText)
{
    const PlacedCell *title = page.find(titleText);
    if (!title)
        return nullptr;
    const PlacedCell *best = nullptr;
    for (const PlacedCell &c : page.cells)
        if (c.framed && c.rect.top() > title->rect.top() + 0.1 && (!best || c.rect.top() < best->rect.top()))
            best = &c;
    return best;
}

TEST(WorkTypePrintout, ClosingMonthBesideTheTitleAndAContinuedBlockStartsWithItsWorkType)
{
    TextTable table;
    table.titles = workTypeTitles();
    addBlock(table, QStringLiteral("土工"), 10);
    addBlock(table, QStringLiteral("配管工事"), 60);  // runs over onto the next page
    const WorkTypeReport report{QStringLiteral("市道改良工事"), table, QDate(2024, 9, 10), QDate(2024, 9, 30)};
    const PaginatedReport pages = paginate(workTypeLayout(report));
    ASSERT_GE(pages.pages.size(), 2);
    for (const Page &page : pages.pages)
        EXPECT_TRUE(page.contains(QStringLiteral("出力締切月　2024年9月")));

    // Page 2 starts, under the title row, with the continued block's work-type row.
    const PlacedCell *first = firstFramedBelowHeader(pages.pages[1], QStringLiteral("工　種"));
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->text, QStringLiteral("配管工事"));
    EXPECT_TRUE(pages.pages[1].contains(QStringLiteral("種別配管工事")));

    // And so it reads in the PDF.
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("list.pdf"));
    QString error;
    ASSERT_TRUE(writeWorkTypePdf(report, path, &error)) << error.toStdString();
    // pdftotext lays the text out with spaces of its own: compare without any.
    QString text = pdfText(path);
    text.remove(QRegularExpression(QStringLiteral("[ \\t\\x{3000}]")));
    const QStringList pdfPages = text.split(QLatin1Char('\f'));
    ASSERT_GE(pdfPages.size(), 2);
    EXPECT_TRUE(pdfPages[0].contains(QStringLiteral("出力締切月2024年9月"))) << pdfPages[0].toStdString();
    const QStringList lines = pdfPages[1].split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    qsizetype titleLine = -1;
    for (qsizetype i = 0; i < lines.size(); ++i)
        if (lines[i].startsWith(QStringLiteral("工種種別"))) {
            titleLine = i;
            break;
        }
    ASSERT_GE(titleLine, 0) << pdfPages[1].toStdString();
    ASSERT_GT(lines.size(), titleLine + 1);
    EXPECT_TRUE(lines[titleLine + 1].startsWith(QStringLiteral("配管工事種別配管工事")))
        << lines[titleLine + 1].toStdString();
}

// Wherever the page breaks, a work type's row never ends a page: it moves on with its first row.
TEST(WorkTypePrintout, AWorkTypesRowNeverStandsAloneAtThePageFoot)
{
    int movedOn = 0;
    for (int before = 30; before <= 50; ++before) {
        SCOPED_TRACE(before);
        TextTable table;
        table.titles = workTypeTitles();
        addBlock(table, QStringLiteral("土工"), before);
        addBlock(table, QStringLiteral("配管工事"), 5);
        const PaginatedReport pages = paginate(
            workTypeLayout({QStringLiteral("市道改良工事"), table, QDate(2024, 9, 10), QDate(2024, 9, 30)}));
        ASSERT_GE(pages.pages.size(), 2);
        for (const Page &page : pages.pages) {
            // The lowest row of framed cells on the page, by its first column.
            const PlacedCell *lowest = nullptr;
            for (const PlacedCell &c : page.cells)
                if (c.framed && c.rect.left() < 10.5 && (!lowest || c.rect.top() > lowest->rect.top()))
                    lowest = &c;
            ASSERT_NE(lowest, nullptr);
            EXPECT_NE(lowest->text, QStringLiteral("配管工事"));
        }
        // The first page ends with room for one more row: the work type's row went on.
        if (!pages.pages[0].contains(QStringLiteral("配管工事"))
            && pages.pages[0].contains(QStringLiteral("合　計")))
            ++movedOn;
    }
    EXPECT_GE(movedOn, 1);
}

TEST(SummaryPrintouts, ThePrintDateStaysInsideTheMargin)
{
    TextTable work;
    work.titles = workTypeTitles();
    addBlock(work, QStringLiteral("土工"), 1);
    TextTable labour = emptyLabourTable().table;
    const QString printed = QStringLiteral("印刷日　2024/12/28");
    const PaginatedReport lists[] = {
        paginate(workTypeLayout({QStringLiteral("市道改良工事"), work, QDate(2024, 12, 28), QDate(2024, 12, 31)})),
        paginate(
            labourLayout({QStringLiteral(" 出 力 期 間:  2024/12/01～2024/12/31"), labour, QDate(2024, 12, 28)})),
    };
    for (const PaginatedReport &list : lists) {
        const PlacedCell *date = list.pages.value(0).find(printed);
        ASSERT_NE(date, nullptr);
        // A4 is 210 mm wide and the band ends 10 mm before the edge.
        EXPECT_LE(date->rect.right(), 200.0 + 1e-6);
        EXPECT_EQ(date->lines, QStringList{printed});  // printed whole
    }
}

}  // namespace
