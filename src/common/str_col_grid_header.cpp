// The title row: a horizontal header whose sections the grid paints as cells of row 0.

#include "common/str_col_grid_parts.h"

#include <QPainter>

TStrColGridHeader::TStrColGridHeader(TStrColGrid *grid) : QHeaderView(Qt::Horizontal, grid), g(grid)
{
    setSectionsClickable(false);
    setHighlightSections(false);
    setMinimumSectionSize(0);
    setSectionResizeMode(QHeaderView::Fixed);
}

QSize TStrColGridHeader::sizeHint() const
{
    return QSize(QHeaderView::sizeHint().width(), g->titleHeight_ + g->fixedLineH());
}

void TStrColGridHeader::paintEvent(QPaintEvent *e)
{
    QHeaderView::paintEvent(e);
    // Beside the last title cell the grid's own colour, as below the last row.
    const int end = length() - offset();
    if (end < viewport()->width()) {
        QPainter p(viewport());
        p.fillRect(QRect(end, 0, viewport()->width() - end, viewport()->height()), g->color_);
    }
}

void TStrColGridHeader::paintSection(QPainter *painter, const QRect &rect, int logicalIndex) const
{
    if (!rect.isValid())
        return;
    painter->save();
    const int lw = g->activeOptions_.testFlag(goFixedVertLine) ? 1 : 0;
    const int lh = g->fixedLineH();
    const QRect cellRect = rect.adjusted(0, 0, -lw, -lh);
    if (lw)
        painter->fillRect(QRect(rect.right(), rect.top(), 1, rect.height()), Qt::black);
    if (lh)
        painter->fillRect(QRect(rect.left(), rect.bottom(), rect.width(), 1), Qt::black);
    if (cellRect.width() > 0 && cellRect.height() > 0) {
        painter->setClipRect(cellRect, Qt::IntersectClip);
        g->paintCell(*painter, cellRect, logicalIndex, 0);
    }
    painter->restore();
}
