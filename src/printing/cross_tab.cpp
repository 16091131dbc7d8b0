#include "printing/cross_tab.h"

#include <algorithm>

namespace printing {

namespace {

HAlign toHAlign(TextTable::Align a)
{
    switch (a) {
    case TextTable::Align::Left: return HAlign::Left;
    case TextTable::Align::Center: return HAlign::Center;
    case TextTable::Align::Right: return HAlign::Right;
    }
    return HAlign::Left;
}

}  // namespace

QVector<double> crossTabColumnWidths(const TextTable &table, const CrossTabStyle &style)
{
    QVector<double> widths;
    for (int c = 0; c < table.columnCount(); ++c) {
        double widest = textWidthMm(table.titles.value(c), style.font);
        for (const QStringList &row : table.rows)
            widest = std::max(widest, textWidthMm(row.value(c), style.font));
        // A little slack over the measured text, so rounding on a device never cuts a character.
        const double width = widest + 2 * CellPaddingMm + 0.6;
        widths << std::clamp(width, style.minColumnWidth, style.maxColumnWidth);
    }
    return widths;
}

QVector<ListSection> crossTabSections(const TextTable &table, const CrossTabStyle &style, double bandWidth,
                                      double left)
{
    const QVector<double> widths = crossTabColumnWidths(table, style);

    // Groups of columns that fit across the band; a column wider than the band stands alone.
    QVector<QPair<int, int>> groups;  // first column, one past the last
    int first = 0;
    double used = left;
    for (int c = 0; c < widths.size(); ++c) {
        if (c > first && used + widths[c] > bandWidth + 1e-6) {
            groups.append({first, c});
            first = c;
            used = left;
        }
        used += widths[c];
    }
    if (first < widths.size())
        groups.append({first, int(widths.size())});

    auto rowBand = [&](const QStringList &texts, int from, int to, bool title) {
        Band band;
        band.height = style.rowHeight;
        double x = left;
        for (int c = from; c < to; ++c) {
            Cell cell;
            cell.rect = QRectF(x, 0, widths[c], style.rowHeight);
            cell.text = texts.value(c);
            cell.font = style.font;
            cell.align = title && style.titleAlign ? *style.titleAlign : toHAlign(table.alignment(c));
            cell.wrap = style.wrap;
            band.cells.append(cell);
            x += widths[c];
        }
        return band;
    };

    QVector<ListSection> sections;
    for (int g = 0; g < groups.size(); ++g) {
        const auto [from, to] = groups[g];
        ListSection section;
        section.header = rowBand(table.titles, from, to, true);
        for (const QStringList &row : table.rows)
            section.rows.append(rowBand(row, from, to, false));
        section.repeatHeader = true;
        section.startOnNewPage = g > 0;
        sections.append(section);
    }
    return sections;
}

}  // namespace printing
