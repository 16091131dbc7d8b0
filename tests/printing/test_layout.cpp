// The layout engine on its paginated result: which cell with which text lands on which page, and the
// lines a cell prints (wrapped, cut off).
#include "printing/cross_tab.h"
#include "printing/layout.h"
#include "support/page_checks.h"

#include <gtest/gtest.h>

using namespace printing;

namespace {

Cell textCell(double x, double y, double w, double h, const QString &text)
{
    Cell c;
    c.rect = QRectF(x, y, w, h);
    c.text = text;
    return c;
}

Band band(double height, const QString &text)
{
    Band b;
    b.height = height;
    b.cells << textCell(0, 0, 50, height, text);
    return b;
}

// Title 20, header 30, list header 10, rows of 10: with 20 mm margins and a 5 mm footer there are
// 252 mm per page: page 1 holds 20+30+10 and 19 rows, page 2 holds 30 and 22 rows.
ReportLayout sampleLayout(int rows, bool repeatHeader)
{
    ReportLayout layout;
    layout.title = band(20, QStringLiteral("承認"));
    layout.pageHeader = band(30, QStringLiteral("見出し"));
    ListSection list;
    list.header = band(10, QStringLiteral("列見出し"));
    list.repeatHeader = repeatHeader;
    for (int i = 1; i <= rows; ++i)
        list.rows << band(10, QStringLiteral("行%1").arg(i));
    list.footer = band(10, QStringLiteral("合計"));
    layout.lists << list;
    layout.pageFooter.height = 5;
    layout.pageFooter.cells << textCell(170, 0, 20, 5, PageNumberField + QLatin1Char('/') + PageCountField);
    return layout;
}

}  // namespace

TEST(Layout, TitleOnFirstPageHeaderOnEveryPageRowsFlowOn)
{
    const PaginatedReport report = paginate(sampleLayout(30, false));
    ASSERT_EQ(report.pages.size(), 2);
    const Page &p1 = report.pages[0];
    const Page &p2 = report.pages[1];

    EXPECT_TRUE(p1.contains(QStringLiteral("承認")));
    EXPECT_FALSE(p2.contains(QStringLiteral("承認")));
    EXPECT_TRUE(p1.contains(QStringLiteral("見出し")));
    EXPECT_TRUE(p2.contains(QStringLiteral("見出し")));
    EXPECT_TRUE(p1.contains(QStringLiteral("列見出し")));
    EXPECT_FALSE(p2.contains(QStringLiteral("列見出し")));  // not repeated unless asked
    EXPECT_TRUE(p1.contains(QStringLiteral("行19")));
    EXPECT_FALSE(p1.contains(QStringLiteral("行20")));
    EXPECT_TRUE(p2.contains(QStringLiteral("行20")));
    EXPECT_TRUE(p2.contains(QStringLiteral("合計")));
    EXPECT_TRUE(p1.contains(QStringLiteral("1/2")));
    EXPECT_TRUE(p2.contains(QStringLiteral("2/2")));

    // Positions in millimetres from the page corner: margins, then band after band.
    EXPECT_EQ(cellOf(p1, QStringLiteral("承認")).rect, QRectF(20, 20, 50, 20));
    EXPECT_EQ(cellOf(p1, QStringLiteral("見出し")).rect, QRectF(20, 40, 50, 30));
    EXPECT_EQ(cellOf(p1, QStringLiteral("行1")).rect.top(), 80);
    EXPECT_EQ(cellOf(p2, QStringLiteral("見出し")).rect.top(), 20);
    EXPECT_EQ(cellOf(p2, QStringLiteral("行20")).rect.top(), 50);
    // The page footer sits at the foot of the printable area.
    EXPECT_EQ(cellOf(p2, QStringLiteral("2/2")).rect, QRectF(190, 272, 20, 5));
}

TEST(Layout, RepeatedHeaderAndFooterThatDoesNotFitMovesOn)
{
    // 19 rows fill page 1 exactly: the footer goes to page 2.
    const PaginatedReport report = paginate(sampleLayout(19, true));
    ASSERT_EQ(report.pages.size(), 2);
    EXPECT_TRUE(report.pages[1].contains(QStringLiteral("合計")));
    EXPECT_FALSE(report.pages[1].contains(QStringLiteral("列見出し")));  // only rows repeat it

    const PaginatedReport longer = paginate(sampleLayout(25, true));
    ASSERT_EQ(longer.pages.size(), 2);
    EXPECT_TRUE(longer.pages[1].contains(QStringLiteral("列見出し")));
    EXPECT_LT(cellOf(longer.pages[1], QStringLiteral("列見出し")).rect.top(),
              cellOf(longer.pages[1], QStringLiteral("行20")).rect.top());
}

TEST(Layout, AListHeaderMovesToTheNextPageWithItsFirstRow)
{
    // 17 rows and the footer leave 12 mm on page 1: room for the next list's header alone, not for
    // the header with its first row, nor, when that list is empty, with its footer.
    for (const int rows : {3, 0}) {
        SCOPED_TRACE(rows);
        ReportLayout layout = sampleLayout(17, false);
        ListSection second;
        second.header = band(10, QStringLiteral("外注見出し"));
        for (int i = 1; i <= rows; ++i)
            second.rows << band(10, QStringLiteral("外注%1").arg(i));
        second.footer = band(10, QStringLiteral("外注合計"));
        layout.lists << second;
        const PaginatedReport report = paginate(layout);
        ASSERT_EQ(report.pages.size(), 2);
        EXPECT_TRUE(report.pages[0].contains(QStringLiteral("合計")));
        EXPECT_FALSE(report.pages[0].contains(QStringLiteral("外注見出し")));
        EXPECT_EQ(cellOf(report.pages[1], QStringLiteral("外注見出し")).rect.top(), 50);
        EXPECT_EQ(cellOf(report.pages[1], rows ? QStringLiteral("外注1") : QStringLiteral("外注合計")).rect.top(),
                  60);
    }
}

TEST(Layout, EmptyListPrintsHeaderAndFooterUnlessTold)
{
    ReportLayout layout = sampleLayout(0, false);
    EXPECT_TRUE(paginate(layout).pages[0].contains(QStringLiteral("合計")));
    layout.lists[0].printWhenEmpty = false;
    const Page page = paginate(layout).pages[0];
    EXPECT_FALSE(page.contains(QStringLiteral("列見出し")));
    EXPECT_FALSE(page.contains(QStringLiteral("合計")));
    EXPECT_TRUE(page.contains(QStringLiteral("1/1")));
}

TEST(Layout, LinesWrapAtTheCellWidthAndAreCutWhereTheCellEnds)
{
    ReportLayout layout;
    layout.pageHeader.height = 100;
    Cell wrapped = textCell(0, 0, 30, 30, QStringLiteral("足場組立足場組立足場組立足場組立足場組立"));
    wrapped.wrap = true;
    Cell unwrapped = wrapped;
    unwrapped.rect.moveTop(30);
    unwrapped.wrap = false;
    QStringList many;
    for (int i = 1; i <= 20; ++i)
        many << QStringLiteral("%1行目").arg(i);
    Cell cut = textCell(0, 60, 100, 13, many.join(QLatin1Char('\n')));  // 10 pt lines: three fit in 13 mm
    layout.pageHeader.cells << wrapped << unwrapped << cut;
    const Page page = paginate(layout).pages[0];

    const QStringList lines = page.cells[0].lines;
    ASSERT_GT(lines.size(), 1);
    EXPECT_EQ(lines.join(QString()), wrapped.text);
    for (const QString &line : lines)
        EXPECT_LE(textWidthMm(line, wrapped.font), 30 - 2 * CellPaddingMm);

    // Too wide even at half its width: the beginning prints, whole characters that fit condensed,
    // also when the cell centres its text.
    for (const HAlign align : {HAlign::Left, HAlign::Center}) {
        ReportLayout one;
        one.pageHeader.height = 30;
        unwrapped.align = align;
        one.pageHeader.cells << unwrapped;
        const QStringList cut = paginate(one).pages[0].cells[0].lines;
        ASSERT_EQ(cut.size(), 1);
        EXPECT_TRUE(unwrapped.text.startsWith(cut[0]));
        EXPECT_LE(textWidthMm(cut[0], unwrapped.font) / 2, 30 - 2 * CellPaddingMm);
        EXPECT_GT(textWidthMm(unwrapped.text.left(cut[0].size() + 1), unwrapped.font) / 2, 30 - 2 * CellPaddingMm);
    }

    EXPECT_EQ(page.cells[2].lines, (QStringList{QStringLiteral("1行目"), QStringLiteral("2行目"), QStringLiteral("3行目")}));
}

TEST(CrossTab, ColumnsFitTheirTextsAndTheTitleRowRepeatsOnEveryPage)
{
    TextTable table;
    table.titles = {QStringLiteral("工事名"), QStringLiteral("氏　名"), QStringLiteral("就業時間")};
    table.alignments = {TextTable::Align::Left, TextTable::Align::Left, TextTable::Align::Right};
    for (int i = 0; i < 60; ++i)
        table.rows << QStringList{QStringLiteral("第%1工区配管工事").arg(i), QStringLiteral("山田"), QStringLiteral("8.00")};
    CrossTabStyle style;
    const QVector<double> widths = crossTabColumnWidths(table, style);
    ASSERT_EQ(widths.size(), 3);
    EXPECT_GT(widths[0], textWidthMm(QStringLiteral("第59工区配管工事"), style.font));
    EXPECT_GT(widths[1], textWidthMm(QStringLiteral("氏　名"), style.font));
    EXPECT_LT(widths[1], widths[0]);

    ReportLayout layout;
    layout.lists = crossTabSections(table, style, layout.bandWidth());
    ASSERT_EQ(layout.lists.size(), 1);
    const PaginatedReport report = paginate(layout);
    ASSERT_EQ(report.pages.size(), 2);  // 61 rows of 6 mm on 257 mm
    for (const Page &page : report.pages) {
        ASSERT_FALSE(page.cells.isEmpty());
        EXPECT_EQ(page.cells[0].text, QStringLiteral("工事名"));
        EXPECT_EQ(page.cells[2].align, HAlign::Right);
        EXPECT_TRUE(page.cells[0].framed);
    }
    EXPECT_TRUE(report.pages[1].contains(QStringLiteral("第59工区配管工事")));
}

TEST(CrossTab, ColumnsWiderThanThePageContinueOnPagesOfTheirOwn)
{
    TextTable table;
    for (int c = 0; c < 6; ++c)
        table.titles << QStringLiteral("列%1").arg(c) + QString(12, QChar(0x3042));  // about 50 mm each at 11 pt
    table.rows << QStringList{QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c"), QStringLiteral("d"),
                              QStringLiteral("e"), QStringLiteral("f")};
    ReportLayout layout;
    layout.lists = crossTabSections(table, CrossTabStyle(), layout.bandWidth());
    ASSERT_GE(layout.lists.size(), 2);
    const PaginatedReport report = paginate(layout);
    ASSERT_EQ(report.pages.size(), layout.lists.size());
    QStringList seen;
    for (const Page &page : report.pages) {
        for (const PlacedCell &cell : page.cells)
            EXPECT_LE(cell.rect.right(), 190 + 1e-6);  // inside the band
        seen << page.texts();
    }
    for (const QString &title : table.titles)
        EXPECT_EQ(seen.count(title), 1);
    EXPECT_EQ(seen.count(QStringLiteral("f")), 1);
}
