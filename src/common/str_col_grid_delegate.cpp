// Data cells: painted by the grid (with the focus outline drawn over a copy of the cell), edited
// in a line edit that takes the cell's font, input method and alignment.

#include "common/str_col_grid_parts.h"

#include <QImage>
#include <QLineEdit>
#include <QPainter>

using str_col_grid::imeOn;

void TStrColGridDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option,
                                const QModelIndex &index) const
{
    // Model rows start after the fixed rows, so the grid row is the model row plus fixedRows.
    // CellParams and paintCell both work in grid rows.
    const int col = index.column(), row = index.row() + TStrColGrid::fixedRows;
    const QRect full = option.rect;
    const int lw = g->lineW(), lh = g->lineH();
    // When lineW and lineH are nonzero, the cell itself excludes the one-pixel line on its right
    // and bottom.
    const QRect cellRect = full.adjusted(0, 0, -lw, -lh);
    painter->save();
    // Grid lines after the cell (right) and below it, as a classic grid draws them.
    const QColor lineColor(192, 192, 192);
    if (lw)
        painter->fillRect(QRect(full.right(), full.top(), 1, full.height()), lineColor);
    if (lh)
        painter->fillRect(QRect(full.left(), full.bottom(), full.width(), 1), lineColor);
    if (cellRect.width() > 0 && cellRect.height() > 0) {
        bool left = false, right = false, outline = false;
        // The outline is drawn only when the grid has focus and never in default drawing mode. A
        // parameter with its own options decides row selection for the cells it covers.
        if (!g->defaultDrawing_ && g->hasFocus()) {
            const TSCGCellParam *prm = g->CellParams.find(col, row);
            const TGridOptions opts = prm && prm->optionsEnabled() ? prm->options() : g->activeOptions_;
            if (opts.testFlag(goRowSelect)) {
                if (row == g->curRow_) {
                    int first = 0, last = g->colCount_ - 1;
                    // A parameter with its own options limits the row outline to its columns, col
                    // through colMax.
                    if (prm && prm->optionsEnabled()) {
                        first = prm->col();
                        last = prm->colMax();
                    }
                    // Hidden (zero-width) columns cannot show an edge: the outline starts and
                    // ends at the first and last visible column.
                    while (first < last && g->colWidth(first) == 0)
                        ++first;
                    while (last > first && g->colWidth(last) == 0)
                        --last;
                    if (col >= first && col <= last) {
                        outline = true;
                        left = col == first;
                        // Example: with five columns and column 0 at zero width, first becomes 1,
                        // so column 1 gets the left edge and column 4 the right. The columns
                        // between them get only the top and bottom dots.
                        right = col == last;
                    }
                }
            } else if (col == g->curCol_ && row == g->curRow_) {
                outline = left = right = true;
            }
        }
        if (outline) {
            const qreal dpr = painter->device() ? painter->device()->devicePixelRatioF() : 1.0;
            // drawFocusOutline inverts pixels, so the cell is first painted into an image at the
            // device pixel ratio and then copied onto the view. The translate puts the cell's
            // top-left corner at the image origin.
            QImage img((QSizeF(cellRect.size()) * dpr).toSize(), QImage::Format_RGB32);
            img.setDevicePixelRatio(dpr);
            {
                QPainter ip(&img);
                ip.translate(-cellRect.topLeft());
                // The painter on the image ends at the closing brace, before the outline reads and
                // changes the image's pixels.
                g->paintCell(ip, cellRect, col, row);
            }
            g->drawFocusOutline(img, left, right);
            painter->drawImage(cellRect.topLeft(), img);
        } else {
            painter->setClipRect(cellRect, Qt::IntersectClip);
            g->paintCell(*painter, cellRect, col, row);
        }
    }
    painter->restore();
}

QWidget *TStrColGridDelegate::createEditor(QWidget *parent, const QStyleOptionViewItem &,
                                           const QModelIndex &index) const
{
    const int col = index.column(), row = index.row() + TStrColGrid::fixedRows;
    auto *e = new QLineEdit(parent);
    e->setFrame(false);
    const TSCGCellParam *prm = g->CellParams.find(col, row);
    try {
        // fontOf throws when the parameter names a font that is missing from Fonts; in that case
        // the editor uses the grid's font.
        e->setFont(g->fontOf(prm));
    } catch (const GridError &) {
        e->setFont(g->font());
    }
    const TImeMode ime = prm && prm->imeModeEnabled() ? prm->imeMode() : g->imeMode_;
    e->setAttribute(Qt::WA_InputMethodEnabled, imeOn(ime));
    const TAlignment a = prm ? prm->alignment() : g->alignment_;
    e->setAlignment(a == taRightJustify ? Qt::AlignRight : a == taCenter ? Qt::AlignHCenter : Qt::AlignLeft);
    // Kept so that isFocusedForDrawing treats the editor's focus as the grid's own.
    g->inplaceEditor_ = e;
    return e;
}

void TStrColGridDelegate::updateEditorGeometry(QWidget *editor, const QStyleOptionViewItem &option,
                                               const QModelIndex &) const
{
    // Uses the same insets as paint, so the editor covers the cell but not its grid lines.
    editor->setGeometry(option.rect.adjusted(0, 0, -g->lineW(), -g->lineH()));
}
