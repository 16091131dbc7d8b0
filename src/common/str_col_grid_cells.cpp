// The per-cell operations: reading and setting one cell's parameters, and keeping parameters
// with their rows when rows come and go.

#include "common/str_col_grid_parts.h"

#include <limits>

using namespace str_col_grid;

// Checks a position against the grid's current counts. Every getter and setter below calls it
// first, so a bad position throws GridError before any parameter is looked up or created.
void TStrColGrid::checkPos(int col, int row) const
{
    // A column equal to the column count (and a row equal to the row count) is accepted, as the
    // grid always has: a parameter may be prepared for the cell that appears when the grid grows.
    if (col < 0 || row < 0 || col > colCount_ || row > rowCount_)
        throw GridError(QString::fromUtf8(kPosError));
}

// Applies one change to the parameter that governs the cell, creating one if none covers it, then
// repaints the cell. If a range parameter covers the cell, find returns that range and the change
// applies to every cell in it, but only this one cell is invalidated.
void TStrColGrid::setParam(int col, int row, const std::function<void(TSCGCellParam &)> &set)
{
    checkPos(col, row);
    TSCGCellParam *p = CellParams.find(col, row);
    // Remembered so that a failed change can undo the creation.
    const bool created = !p;
    if (created) {
        // A new parameter for exactly this cell that looks like the cell did before.
        p = CellParams.Add();
        p->col_ = col;
        p->row_ = row;
        p->caption_.clear();
        p->fontColor_ = fontColor_;
        p->fontColorEnabled_ = true;
        // Rows above fixedRows take fixedColor_, which matches what paintCell fills for a title
        // cell that has no parameter.
        p->cellColor_ = row < fixedRows ? fixedColor_ : color_;
        p->cellColorEnabled_ = true;
    }
    try {
        set(*p);
    } catch (...) {
        // If the change throws, for example a negative width in setFontWidth, the parameter just
        // added is removed again. Add appends, so that parameter is the last item. A parameter
        // that already existed keeps whatever the setter changed before it threw.
        if (created)
            CellParams.Delete(CellParams.Count() - 1);
        throw;
    }
    // Only the one cell repaints; InvalidateCell skips positions at or beyond the counts.
    InvalidateCell(col, row);
}

TAlignment TStrColGrid::GetCellAlignments(int col, int row) const
{
    checkPos(col, row);
    const TSCGCellParam *p = CellParams.find(col, row);
    // Without a parameter the grid-wide alignment applies. A parameter's alignment is used as it
    // is, since it has no enabled flag.
    return p ? p->alignment() : alignment_;
}

void TStrColGrid::SetCellAlignments(int col, int row, TAlignment a)
{
    setParam(col, row, [&](TSCGCellParam &p) { p.setAlignment(a); });
}

QColor TStrColGrid::GetCellFontColors(int col, int row) const
{
    checkPos(col, row);
    const TSCGCellParam *p = CellParams.find(col, row);
    // A parameter's font colour counts only while its enabled flag is set; otherwise the grid's
    // font colour is returned.
    return p && p->fontColorEnabled() ? p->fontColor() : fontColor_;
}

void TStrColGrid::SetCellFontColors(int col, int row, const QColor &c)
{
    setParam(col, row, [&](TSCGCellParam &p) {
        p.setFontColor(c);
        p.setFontColorEnabled(true);
    });
}

int TStrColGrid::GetCellFontWidths(int col, int row) const
{
    checkPos(col, row);
    const TSCGCellParam *p = CellParams.find(col, row);
    // The width is 1 without a parameter. paintCell draws the text fontWidth times, each pass one
    // pixel to the right, so 1 means a single pass.
    return p ? p->fontWidth() : 1;
}

void TStrColGrid::SetCellFontWidths(int col, int row, int w)
{
    setParam(col, row, [&](TSCGCellParam &p) { p.setFontWidth(w); });
}

QColor TStrColGrid::GetCellColors(int col, int row) const
{
    checkPos(col, row);
    const TSCGCellParam *p = CellParams.find(col, row);
    // For a cell with no parameter this returns color_ even in the fixed rows, while GetCellParams
    // picks fixedColor_ there.
    return p && p->cellColorEnabled() ? p->cellColor() : color_;
}

void TStrColGrid::SetCellColors(int col, int row, const QColor &c)
{
    setParam(col, row, [&](TSCGCellParam &p) {
        p.setCellColor(c);
        p.setCellColorEnabled(true);
    });
}

bool TStrColGrid::GetCellBrushEnabled(int col, int row) const
{
    checkPos(col, row);
    const TSCGCellParam *p = CellParams.find(col, row);
    // A cell without a parameter has no extra brush.
    return p && p->brushEnabled();
}

void TStrColGrid::SetCellBrushEnabled(int col, int row, bool on)
{
    setParam(col, row, [&](TSCGCellParam &p) { p.setBrushEnabled(on); });
}

Qt::BrushStyle TStrColGrid::GetCellBrushStyles(int col, int row) const
{
    checkPos(col, row);
    const TSCGCellParam *p = CellParams.find(col, row);
    return p ? p->brush().style() : Qt::SolidPattern;
}

void TStrColGrid::SetCellBrushStyles(int col, int row, Qt::BrushStyle s)
{
    setParam(col, row, [&](TSCGCellParam &p) {
        // Only the style is replaced; the brush keeps its colour.
        QBrush b = p.brush();
        b.setStyle(s);
        p.setBrush(b);
    });
}

QColor TStrColGrid::GetCellBrushColors(int col, int row) const
{
    checkPos(col, row);
    const TSCGCellParam *p = CellParams.find(col, row);
    return p ? p->brush().color() : color_;
}

void TStrColGrid::SetCellBrushColors(int col, int row, const QColor &c)
{
    setParam(col, row, [&](TSCGCellParam &p) {
        QBrush b = p.brush();
        b.setColor(c);
        p.setBrush(b);
    });
}

int TStrColGrid::GetCellFonts(int col, int row) const
{
    checkPos(col, row);
    const TSCGCellParam *p = CellParams.find(col, row);
    // Gives -1 when there is no parameter, and also when the parameter's font name is empty or not
    // in Fonts, because IndexOfName returns -1 in both cases.
    return p ? Fonts.IndexOfName(p->fontName()) : -1;
}

void TStrColGrid::SetCellFonts(int col, int row, int fontIndex)
{
    checkPos(col, row);
    // An index of -1 is allowed and clears the font name, so the cell falls back to the grid font.
    // The index is checked before setParam, so a bad index creates no parameter.
    if (fontIndex < -1 || fontIndex >= Fonts.Count())
        throw GridError(QString::fromUtf8(kIndexError));
    const QString name = fontIndex < 0 ? QString() : Fonts.Items(fontIndex)->name();
    setParam(col, row, [&](TSCGCellParam &p) { p.setFontName(name); });
}

QString TStrColGrid::GetPropertyCellLines(int col, int row, int line) const
{
    checkPos(col, row);
    const QStringList lines = splitLines(cell(col, row));
    // A line number outside the cell's lines gives an empty string and does not throw.
    return line >= 0 && line < lines.size() ? lines[line] : QString();
}

void TStrColGrid::SetPropertyCellLines(int col, int row, int line, const QString &text)
{
    checkPos(col, row);
    if (line < 0)
        throw GridError(QString::fromUtf8(kIndexError));
    const QString old = cell(col, row);
    QStringList lines = old.isEmpty() ? QStringList() : splitLines(old);
    while (lines.size() <= line)
        lines.append(QString());
    lines[line] = text;
    setCell(col, row, lines.join(QLatin1Char('\n')));
}

TCellDrawParams TStrColGrid::GetDefaultCellParams() const
{
    // These are the values paintCell uses for a normal cell without a parameter. Col and Row are
    // not set here.
    TCellDrawParams d;
    d.Alignment = alignment_;
    d.FontColor = fontColor_;
    d.FontWidth = 1;
    d.BackColor = color_;
    d.BrushEnabled = false;
    d.BrushStyle = Qt::SolidPattern;
    d.BrushColor = color_;
    d.FontIndex = -1;
    return d;
}

TCellDrawParams TStrColGrid::GetCellParams(int col, int row) const
{
    checkPos(col, row);
    TCellDrawParams d = GetDefaultCellParams();
    d.Col = col;
    d.Row = row;
    if (const TSCGCellParam *p = CellParams.find(col, row)) {
        d.Alignment = p->alignment();
        d.FontColor = p->fontColorEnabled() ? p->fontColor() : fontColor_;
        d.FontWidth = p->fontWidth();
        // If the cell's own colour is disabled, title rows fall back to fixedColor_ and other rows
        // to color_, the same way paintCell does.
        d.BackColor = p->cellColorEnabled() ? p->cellColor() : (row < fixedRows ? fixedColor_ : color_);
        d.BrushEnabled = p->brushEnabled();
        d.BrushStyle = p->brush().style();
        d.BrushColor = p->brush().color();
        // A font name that is empty or no longer in Fonts gives -1.
        d.FontIndex = Fonts.IndexOfName(p->fontName());
    }
    return d;
}

void TStrColGrid::SetCellParams(const TCellDrawParams &d)
{
    checkPos(d.Col, d.Row);
    if (d.FontIndex < -1 || d.FontIndex >= Fonts.Count())
        throw GridError(QString::fromUtf8(kIndexError));
    // The font is looked up before setParam, so an out-of-range index throws before any parameter
    // is created or changed. Both colour flags are then switched on, so the given colours replace
    // the grid defaults even when they are equal to them.
    const QString name = d.FontIndex < 0 ? QString() : Fonts.Items(d.FontIndex)->name();
    setParam(d.Col, d.Row, [&](TSCGCellParam &p) {
        p.setFontWidth(d.FontWidth);
        p.setAlignment(d.Alignment);
        p.setFontColor(d.FontColor);
        p.setFontColorEnabled(true);
        p.setCellColor(d.BackColor);
        p.setCellColorEnabled(true);
        p.setBrushEnabled(d.BrushEnabled);
        // The brush is rebuilt from the given colour and style, replacing the old one.
        p.setBrush(QBrush(d.BrushColor, d.BrushStyle));
        p.setFontName(name);
    });
}

void TStrColGrid::ClearAllCellParams()
{
    // Parameters are cleared before fonts. Fonts.Clear does not check whether a font is in use,
    // and clearing the parameters first leaves no names pointing at removed fonts. Both views
    // repaint because row 0 is drawn in the header.
    CellParams.Clear();
    Fonts.Clear();
    viewport()->update();
    header_->viewport()->update();
}

void TStrColGrid::insertParamRows(int at, int count)
{
    // Shifts parameters when count rows are inserted before row at. Example: for a range over rows
    // 3–5 with two rows inserted at 3, row_ stays 3 (it is not greater than at) and rowMax_ goes
    // from 5 to 7. If the rows are inserted at 6 instead, the range is untouched. A single-cell
    // parameter at row 3 moves to row 5.
    if (count < 1)
        return;
    // A range open towards the bottom (rowMax far beyond the grid) stays open.
    constexpr int open = std::numeric_limits<int>::max() / 2;
    CellParams.forEach([&](TSCGCellParam &p) {
        if (!p.rangeEnabled_) {
            if (p.row_ >= at)
                p.row_ += count;
            return;
        }
        // Rows inserted inside a range (at its first row too) join it; a range below moves down.
        if (p.row_ > at)
            p.row_ += count;
        // A rowMax_ at or above open is not shifted, so it never grows toward overflow.
        if (p.rowMax_ >= at && p.rowMax_ < open)
            p.rowMax_ += count;
    });
    viewport()->update();
}

void TStrColGrid::removeParamRows(int first, int last)
{
    // Rows first through last, inclusive, are being removed. A range is dropped only if it lies
    // wholly inside them; a range that overlaps is clipped, and one below moves up.
    if (last < first)
        return;
    const int count = last - first + 1;
    constexpr int open = std::numeric_limits<int>::max() / 2;
    CellParams.removeIf([&](const TSCGCellParam &p) {
        if (p.rangeEnabled_)
            return p.row_ >= first && p.rowMax_ <= last;
        return p.row_ >= first && p.row_ <= last;
    });
    CellParams.forEach([&](TSCGCellParam &p) {
        if (p.rangeEnabled_) {
            // Example with rows 4–5 removed (count 2): range 2–8 becomes 2–6, range 4–9 becomes
            // 4–7, range 6–9 becomes 4–7, and range 2–4 becomes 2–3.
            const int top = p.row_ > last ? p.row_ - count : std::min(p.row_, first);
            int bottom = p.rowMax_;
            // A range that is open at the bottom keeps its open end.
            if (bottom < open)
                bottom = bottom > last ? bottom - count : std::min(bottom, first - 1);
            p.row_ = top;
            // Taking the max keeps rowMax_ from ending above row_, the order that checkRange
            // requires.
            p.rowMax_ = std::max(top, bottom);
        } else if (p.row_ > last) {
            p.row_ -= count;
        }
    });
    viewport()->update();
}

void TStrColGrid::clearCellParamsOfRows(int first, int last)
{
    // Only single-cell parameters in these rows are removed. Range parameters keep their rows even
    // when they lie wholly inside the span.
    CellParams.removeIf(
        [&](const TSCGCellParam &p) { return !p.rangeEnabled_ && p.row_ >= first && p.row_ <= last; });
    viewport()->update();
}

int TStrColGrid::AddFont(const QFont &font)
{
    // Fonts.Add appends the font under a fresh name, so the new font's index is the last one.
    Fonts.Add()->setFont(font);
    return Fonts.Count() - 1;
}

void TStrColGrid::DeleteFont(int index)
{
    // Throws GridError for a bad index, or when a cell parameter still names the font.
    Fonts.Delete(index);
}

void TStrColGrid::InvalidateCell(int col, int row)
{
    // Row 0 is drawn in the header, so the whole header repaints. Cells at the row or column
    // count, which checkPos allows, are not repainted.
    if (row == 0)
        header_->viewport()->update();
    else if (row < rowCount_ && col < colCount_)
        viewport()->update(visualRect(indexOf(col, row)));
}
