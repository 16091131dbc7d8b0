#include "summaries/summary_output.h"

#include "printing/cross_tab.h"
#include "printing/xlsx_writer.h"

#include <QDesktopServices>
#include <QUrl>

#include <algorithm>

using namespace printing;

namespace {

const QString DateFormat = QStringLiteral("yyyy/MM/dd");

Cell textCell(double x, double y, double w, double h, const QString &text, double pointSize,
              HAlign align = HAlign::Left)
{
    Cell c;
    c.rect = QRectF(x, y, w, h);
    c.text = text;
    c.font = CellFont{Face::Gothic, pointSize, false};
    c.align = align;
    c.vcenter = false;
    c.framed = false;
    return c;
}

// A cell as wide as its text (and a little slack, so no device cuts the last character).
Cell fittedCell(double x, double y, double h, const QString &text, double pointSize)
{
    const double w = textWidthMm(text, CellFont{Face::Gothic, pointSize, false}) + 2 * CellPaddingMm + 0.6;
    return textCell(x, y, w, h, text, pointSize);
}

// A fitted cell that never reaches past the band's right edge into the page margin (where a printer
// may cut it): when it does not fit at `x` it ends at the band's edge, right-aligned.
Cell fittedCellWithin(double x, double y, double h, const QString &text, double pointSize, double bandRight)
{
    Cell c = fittedCell(x, y, h, text, pointSize);
    if (c.rect.right() > bandRight) {
        c.rect.moveRight(bandRight);
        c.align = HAlign::Right;
    }
    return c;
}

// The closing month as printed beside the list's title.
QString closingMonthText(const QDate &closingDate)
{
    return QStringLiteral("出力締切月　%1年%2月").arg(closingDate.year()).arg(closingDate.month());
}

// The work type's row of each block, for the rows after it up to the block's total row: a block
// continued on the next page starts again with it. -1 for rows outside a block and for the head
// row itself.
QVector<int> workTypeBlockHeads(const TextTable &table)
{
    QVector<int> heads(table.rowCount(), -1);
    int head = -1;
    for (int r = 0; r < table.rowCount(); ++r) {
        const QStringList &row = table.rows[r];
        if (!row.value(0).isEmpty()) {
            head = r;
            continue;
        }
        heads[r] = head;
        if (row.value(1) == QStringLiteral("合　計"))
            head = -1;
    }
    return heads;
}

// Every cell of the printed table is right-aligned, the title row too.
TextTable rightAligned(TextTable t)
{
    t.alignments = QVector<TextTable::Align>(t.columnCount(), TextTable::Align::Right);
    return t;
}

ReportLayout summaryPage()
{
    ReportLayout layout;
    layout.pageSize = QPageSize(QPageSize::A4);
    layout.margins = QMarginsF(10, 10, 10, 10);
    layout.pageFooter.height = 6;
    layout.pageFooter.cells << textCell(161.7, 0, 190 - 161.7, 6, PageNumberField + QLatin1Char('/') + PageCountField,
                                        10);
    return layout;
}

void addCrossTab(ReportLayout &layout, const TextTable &table, const CrossTabStyle &style)
{
    layout.lists << crossTabSections(rightAligned(table), style, layout.bandWidth());
}

}  // namespace

// ---- Work-type quantity list

QString workTypeDocumentTitle()
{
    return QStringLiteral("実工数量印刷");
}

QString workTypeFileName()
{
    return QStringLiteral("工種別一覧");
}

ReportLayout workTypeLayout(const WorkTypeReport &report)
{
    ReportLayout layout = summaryPage();
    const double bandRight = layout.bandWidth();
    layout.title.height = 6;
    layout.title.cells << fittedCell(3.5, 0, 6, report.projectTitle, 12);
    layout.pageHeader.height = 25;
    const Cell heading = fittedCell(5.3, 3.9, 6, QStringLiteral("一 覧 印 刷 ( 工 種 別 ）"), 12);
    layout.pageHeader.cells << heading;
    // The month the list is closed at, beside the title on every page.
    if (report.closingDate.isValid())
        layout.pageHeader.cells << fittedCell(heading.rect.right() + 6, 3.9, 6,
                                              closingMonthText(report.closingDate), 12);
    layout.pageHeader.cells << fittedCellWithin(
        161.2, 3.3, 5, QStringLiteral("印刷日　") + report.printDate.toString(DateFormat), 10, bandRight);
    CrossTabStyle style;
    style.font = CellFont{Face::Gothic, 9, false};
    style.rowHeight = 5.8;
    style.minColumnWidth = style.maxColumnWidth = 35.2;
    style.titleAlign = HAlign::Right;
    addCrossTab(layout, report.table, style);
    // A block continued on the next page starts with its work type's row again.
    const QVector<int> heads = workTypeBlockHeads(report.table);
    // A work type's row is kept with its first row, never left alone at a page's foot.
    for (ListSection &section : layout.lists) {
        section.continuation.resize(section.rows.size());
        section.keepWithNext.resize(section.rows.size());
        for (int r = 0; r < section.rows.size() && r < heads.size(); ++r) {
            if (heads[r] >= 0)
                section.continuation[r] = section.rows[heads[r]];
            if (r + 1 < heads.size() && heads[r + 1] == r)
                section.keepWithNext[r] = true;
        }
    }
    return layout;
}

bool writeWorkTypePdf(const WorkTypeReport &report, const QString &path, QString *error)
{
    return writePdf(paginate(workTypeLayout(report)), path, workTypeDocumentTitle(), error);
}

bool writeWorkTypeXlsx(const WorkTypeReport &report, const QString &path, QString *error)
{
    XlsxOptions options;
    options.sheetName = workTypeFileName();
    options.titleLines = {report.projectTitle,
                          report.closingDate.isValid() ? QStringLiteral("一 覧 印 刷 ( 工 種 別 ）　")
                                                             + closingMonthText(report.closingDate)
                                                       : QStringLiteral("一 覧 印 刷 ( 工 種 別 ）"),
                          QStringLiteral("印刷日　") + report.printDate.toString(DateFormat)};
    options.fontSize = 9;
    // The printed cells are 35.2 mm wide: about 18 characters of the sheet's standard width.
    options.columnWidths = QVector<double>(report.table.columnCount(), 18);
    options.numericColumns = {4};
    return writeXlsx(path, rightAligned(report.table), options, error);
}

// ---- Own-company labour hours

ReportLayout labourLayout(const LabourReport &report)
{
    ReportLayout layout = summaryPage();
    layout.title.height = 6;
    const double bandRight = layout.bandWidth();
    layout.title.cells << fittedCellWithin(
        162.4, 0, 6, QStringLiteral("印刷日　") + report.printDate.toString(DateFormat), 10, bandRight);
    layout.pageHeader.height = 25;
    // The period ends at the band's right edge, under the print date, however long it is.
    layout.pageHeader.cells << fittedCell(5.3, 3.9, 6, QStringLiteral("全 現 場 労 務 費 印 刷"), 12)
                            << textCell(bandRight - 120, 3.3, 120, 6, report.printKikan, 12, HAlign::Right);
    CrossTabStyle style;
    style.font = CellFont{Face::Gothic, 11, false};
    style.maxColumnWidth = 132;
    style.titleAlign = HAlign::Right;
    // The grid keeps the rows of a longer earlier run, emptied: they are not part of this list and
    // would print as framed empty rows (and pages of them).
    TextTable table = report.table;
    while (!table.rows.isEmpty()
           && std::all_of(table.rows.last().cbegin(), table.rows.last().cend(),
                          [](const QString &text) { return text.isEmpty(); }))
        table.rows.removeLast();
    addCrossTab(layout, table, style);
    return layout;
}

// ---- Exported files

namespace {

std::function<bool(const QString &)> &opener()
{
    static std::function<bool(const QString &)> f = [](const QString &path) {
        return QDesktopServices::openUrl(QUrl::fromLocalFile(path));
    };
    return f;
}

}  // namespace

bool openExportedFile(const QString &path)
{
    return opener() ? opener()(path) : true;
}

void setExportedFileOpener(std::function<bool(const QString &)> f)
{
    opener() = std::move(f);
}
