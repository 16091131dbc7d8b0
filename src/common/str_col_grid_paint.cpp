// Painting one cell: background, selection, text in bands, handlers, frames and the focus outline.

#include "common/str_col_grid_parts.h"

#include <QFontMetrics>
#include <QImage>
#include <QPainter>
#include <QPalette>

#include <cstdlib>

using str_col_grid::splitLines;

QFont TStrColGrid::fontOf(const TSCGCellParam *param) const
{
    if (!param || param->fontName().isEmpty())
        return font();
    const int i = Fonts.IndexOfName(param->fontName());
    if (i < 0)
        throw GridError(QStringLiteral("CellParams で指定されたフォント名が Fonts に登録されていません"),
                        GridError::General);
    return Fonts.Items(i)->font();
}

void TStrColGrid::FillCell(QPainter &p, const QRect &rect) const
{
    p.fillRect(rect, focusCellColor_);
}

void TStrColGrid::DrawFixedFrame(QPainter &p, const QRect &rect) const
{
    const QColor light = palette().color(QPalette::Light);
    const QColor grey(128, 128, 128);
    p.fillRect(QRect(rect.left(), rect.top(), rect.width(), 1), light);
    p.fillRect(QRect(rect.left(), rect.top(), 1, rect.height()), light);
    p.fillRect(QRect(rect.left(), rect.bottom(), rect.width(), 1), grey);
    p.fillRect(QRect(rect.right(), rect.top(), 1, rect.height()), grey);
}

QString TStrColGrid::shownText(const TSCGCellParam *prm, int col, int row) const
{
    const QString t = cell(col, row), c = prm->caption();
    switch (prm->captionType()) {
    case ctCaption:
        return c.isEmpty() ? t : c;
    case ctCellText:
        return t.isEmpty() ? c : t;
    case ctHeader:
        return c + t;
    case ctFooter:
        return t + c;
    case ctTop:
        return c + QLatin1Char('\n') + t + (cell(col, curRow_).isEmpty() ? QStringLiteral("\n") : QString());
    case ctBottom:
        return t + QLatin1Char('\n') + c;
    }
    return t;
}

bool TStrColGrid::isFocusedForDrawing() const
{
    // The grid counts as focused while its in-place editor has the focus.
    return hasFocus() || (inplaceEditor_ && inplaceEditor_->hasFocus());
}

void TStrColGrid::paintCell(QPainter &p, const QRect &rect, int col, int row)
{
    const bool fixed = row < fixedRows;
    const bool focused = isFocusedForDrawing();
    // "The focused cell" is the current cell of a grid that has the focus; without the focus the
    // current cell is painted like any other selected cell.
    const bool isCurrent = focused && col == curCol_ && row == curRow_;
    const bool selected =
        !fixed && row < rowCount_ && col < colCount_ && selectionModel()->isSelected(indexOf(col, row));

    if (defaultDrawing_) {
        // The plain string grid's look: no parameters at all.
        QColor text = fontColor_;
        p.fillRect(rect, fixed ? fixedColor_ : color_);
        if (selected && (focused || focusDraw_)
            && (activeOptions_ & (goDrawFocusSelected | goRowSelect) || !isCurrent)) {
            p.fillRect(rect, palette().color(QPalette::Highlight));
            text = palette().color(QPalette::HighlightedText);
        }
        p.setFont(font());
        p.setPen(text);
        p.drawText(rect.adjusted(2, 2, -2, -2), Qt::AlignLeft | Qt::AlignTop, cell(col, row));
        if (fixed && activeOptions_ & (goFixedVertLine | goFixedHorzLine))
            DrawFixedFrame(p, rect);
        return;
    }

    // 1. the parameter and the options in force for this cell
    const TSCGCellParam *prm = CellParams.find(col, row);
    const TGridOptions opts = prm && prm->optionsEnabled() ? prm->options() : activeOptions_;

    // 2. background, text colour and the extra brush
    QFont cellFont;
    try {
        cellFont = fontOf(prm);
    } catch (const GridError &) {
        // A painting pass must not fail; a lost font entry falls back to the grid's font.
        cellFont = font();
    }
    p.setFont(cellFont);
    QColor textColor = fontColor_;
    if (fixed && !prm) {
        p.fillRect(rect, fixedColor_);
    } else {
        p.fillRect(rect, prm && prm->cellColorEnabled() ? prm->cellColor() : (fixed ? fixedColor_ : color_));
        if (prm && prm->fontColorEnabled())
            textColor = prm->fontColor();
    }
    if (prm && prm->brushEnabled())
        p.fillRect(rect, prm->brush());

    // 3. selection
    if (selected && (focused || focusDraw_)
        && (opts.testFlag(goDrawFocusSelected) || opts.testFlag(goRowSelect) || !isCurrent)) {
        FillCell(p, rect);
        if (focusCellFontColorEnabled_)
            textColor = focusCellFontColor_;
        else if (prm && prm->fontColorEnabled())
            textColor = prm->fontColor();
    }
    p.setPen(textColor);

    // 4. text, alignment, layout and width
    QString text;
    TAlignment align;
    TTextLayout layout;
    int fontWidth;
    if (prm) {
        text = shownText(prm, col, row);
        align = prm->alignment();
        layout = prm->layout();
        fontWidth = prm->fontWidth();
    } else {
        text = cell(col, row);
        align = fixed ? fixedAlignment_ : alignment_;
        layout = fixed ? fixedLayout_ : layout_;
        fontWidth = 1;
    }
    bool reset = false;
    if (OnOutCellText)
        OnOutCellText(*this, p, col, row, text, reset);
    if (prm && prm->OnOutCellText)
        prm->OnOutCellText(*this, p, col, row, text, reset);
    if (reset) {
        p.setFont(cellFont);
        p.setPen(textColor);
    }

    const bool threeD = fixed && (activeOptions_ & (goFixedVertLine | goFixedHorzLine));
    // 5. the text, one band per line
    const QStringList lines = splitLines(text);
    const int n = int(lines.size());
    const int bandH = rect.height() / n;
    for (int i = 0; i < n; ++i) {
        const int bandTop = rect.top() + i * bandH;
        const int bandBottom = i == n - 1 ? rect.bottom() : bandTop + bandH - 1;  // inclusive
        const QRect band(rect.left(), bandTop, rect.width(), bandBottom - bandTop + 1);
        QString line = lines[i];
        TAlignment a = align;
        TTextLayout l = layout;
        bool separator = opts.testFlag(goHorzLine);
        if (OnDrawTextOneLine)
            OnDrawTextOneLine(*this, col, row, i, line, a, l, separator);
        if (prm && prm->OnDrawTextOneLine)
            prm->OnDrawTextOneLine(*this, col, row, i, line, a, l, separator);

        const QFontMetrics fm(p.font());
        const int tw = fm.horizontalAdvance(line), th = fm.height();
        int x = rect.left() + 2;
        if (a == taRightJustify)
            x = rect.right() + 1 - tw - 2;
        else if (a == taCenter)
            x = rect.left() + (rect.width() - tw) / 2;
        int y = bandTop + 2;
        if (l == tlCenter)
            y = bandTop + (band.height() - th) / 2 + 1;
        else if (l == tlBottom)
            y = bandBottom + 1 - th - 1;
        p.save();
        p.setClipRect(band, Qt::IntersectClip);
        for (int k = 0; k < fontWidth; ++k)
            p.drawText(x + k, y + fm.ascent(), line);
        p.restore();

        if (separator && i > 0)
            p.fillRect(QRect(rect.left(), bandTop, rect.width(), 1),
                       threeD ? palette().color(QPalette::Light) : QColor(192, 192, 192));
        if (fixed && separator && i < n - 1)
            p.fillRect(QRect(rect.left(), bandBottom, rect.width(), 1), palette().color(QPalette::Dark));
    }

    // 7. drawing handlers
    if (OnDrawCell)
        OnDrawCell(*this, p, col, row, rect);
    if (prm && prm->OnDrawCell)
        prm->OnDrawCell(*this, p, col, row, rect);

    // 9. the raised frame of title cells (the focus outline, step 8, is drawn by the delegate)
    if (threeD)
        DrawFixedFrame(p, rect);
}

void TStrColGrid::drawFocusOutline(QImage &img, bool left, bool right) const
{
    // A dotted outline made of inverted pixels, so that it shows on any background. Where the
    // inverse is too close to the pixel (mid greys), white or black is used instead.
    auto flip = [&img](int x, int y) {
        const QRgb px = img.pixel(x, y);
        const int r = qRed(px), g = qGreen(px), b = qBlue(px);
        const int ir = 255 - r, ig = 255 - g, ib = 255 - b;
        QRgb out;
        if (std::abs(r - ir) + std::abs(g - ig) + std::abs(b - ib) < 24) {
            const int asInt = r | (g << 8) | (b << 16);
            out = asInt < 0xC0C0C1 ? qRgb(255, 255, 255) : qRgb(0, 0, 0);
        } else {
            out = qRgb(ir, ig, ib);
        }
        img.setPixel(x, y, out);
    };
    const int w = img.width(), h = img.height();
    if (w <= 0 || h <= 0)
        return;
    for (int x = 0; x < w; x += 2) {
        flip(x, 0);
        if (h > 1)
            flip(x, h - 1);
    }
    for (int y = 2; y < h - 1; y += 2) {
        if (left)
            flip(0, y);
        if (right && w > 1)
            flip(w - 1, y);
    }
}
