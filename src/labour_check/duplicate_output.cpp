/*
 * Builds the labour duplicate list's page layout from a DuplicateReport and either paginates it
 * into a PDF or hands the same table to the XLSX writer. Both outputs carry the same title, period
 * and print-date texts. lineCell sizes the unframed text cells of the title band and footer.
 * crossTabSections turns the table into the list sections placed below them.
 */
#include "labour_check/duplicate_output.h"

#include "printing/cross_tab.h"
#include "printing/xlsx_writer.h"

#include <algorithm>

using namespace printing;

namespace {

const QString DateFormat = QStringLiteral("yyyy/MM/dd");

// An unframed one-line cell as wide as its text; kept inside the band (a printer may cut what
// reaches into the margin).
Cell lineCell(double x, double y, double h, const QString &text, double pointSize, double bandRight)
{
    Cell c;
    const CellFont font{Face::Gothic, pointSize, false};
    // The width is the measured text plus padding on both sides and 0.6 mm more, so the cell just
    // fits its text.
    const double w = textWidthMm(text, font) + 2 * CellPaddingMm + 0.6;
    // Placing a cell at x = bandRight moves it left by its own width, so it ends at the band's
    // right edge. A cell wider than the band starts at 0.
    c.rect = QRectF(std::max(0.0, std::min(x, bandRight - w)), y, w, h);
    c.text = text;
    c.font = font;
    c.align = HAlign::Left;
    c.vcenter = false;
    c.framed = false;
    return c;
}

}  // namespace

QString duplicateListTitle()
{
    return QStringLiteral("労務重複データ");
}

QString duplicatePeriodText(const QDate &start, const QDate &end)
{
    return QStringLiteral("期間　%1～%2").arg(start.toString(DateFormat), end.toString(DateFormat));
}

QString duplicateFileName()
{
    return QStringLiteral("労務重複データ");
}

ReportLayout duplicateLayout(const DuplicateReport &report)
{
    ReportLayout layout;
    layout.pageSize = QPageSize(QPageSize::A4);
    layout.margins = QMarginsF(10, 10, 10, 10);
    const double bandRight = layout.bandWidth();
    const QString printed = QStringLiteral("印刷日　") + report.printDate.toString(DateFormat);
    layout.title.height = 16;
    // The print date is placed at bandRight, so it sits flush right on the title's row.
    layout.title.cells << lineCell(3.5, 0, 7, duplicateListTitle(), 14, bandRight)
                       << lineCell(bandRight, 0, 5, printed, 10, bandRight)
                       << lineCell(3.5, 8, 6, duplicatePeriodText(report.start, report.end), 11, bandRight);
    layout.pageFooter.height = 6;
    Cell page = lineCell(bandRight, 0, 6, PageNumberField + QLatin1Char('/') + PageCountField, 10, bandRight);
    // The footer cell is widened to a fixed 30 mm that ends at the band's right edge, and its
    // "page/total" text is right-aligned within it.
    page.rect.setLeft(bandRight - 30);
    page.align = HAlign::Right;
    layout.pageFooter.cells << page;

    CrossTabStyle style;
    style.font = CellFont{Face::Gothic, 10, false};
    style.rowHeight = 6;
    style.maxColumnWidth = 90;
    style.minColumnWidth = 20;
    // The table is laid out across the band's width, each column between 20 and 90 mm wide.
    layout.lists << crossTabSections(report.table, style, bandRight);
    return layout;
}

bool writeDuplicatePdf(const DuplicateReport &report, const QString &path, QString *error)
{
    return writePdf(paginate(duplicateLayout(report)), path, duplicateListTitle(), error);
}

bool writeDuplicateXlsx(const DuplicateReport &report, const QString &path, QString *error)
{
    XlsxOptions options;
    options.sheetName = duplicateFileName();
    options.titleLines = {duplicateListTitle(), duplicatePeriodText(report.start, report.end),
                          QStringLiteral("印刷日　") + report.printDate.toString(DateFormat)};
    options.fontSize = 10;
    // Dates as dates and the hours as the list shows them (4.3, 8), not as text or as 4.30.
    options.dateColumns = {0};
    options.numericColumns = {4};
    options.numberFormat = QStringLiteral("General");
    return writeXlsx(path, report.table, options, error);
}
