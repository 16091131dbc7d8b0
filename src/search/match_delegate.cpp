#include "search/match_delegate.h"

#include <QApplication>
#include <QPainter>

void MatchDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    const int start = index.data(MatchStartRole).toInt();
    const int length = index.data(MatchLengthRole).toInt();
    const QString text = index.data(Qt::DisplayRole).toString();
    if (length <= 0 || start < 0 || start + length > text.size()) {
        QStyledItemDelegate::paint(painter, option, index);
        return;
    }
    QStyleOptionViewItem opt = option;
    initStyleOption(&opt, index);
    opt.text.clear();
    const QWidget *widget = option.widget;
    QStyle *style = widget ? widget->style() : QApplication::style();
    style->drawControl(QStyle::CE_ItemViewItem, &opt, painter, widget);

    const QRect area = style->subElementRect(QStyle::SE_ItemViewItemText, &opt, widget).adjusted(2, 0, -2, 0);
    const QFontMetrics fm(opt.font);
    const QString before = text.left(start);
    const QString match = text.mid(start, length);
    const QString after = text.mid(start + length);
    painter->save();
    painter->setClipRect(area);
    painter->setFont(opt.font);
    const bool selected = opt.state & QStyle::State_Selected;
    const QColor ink = opt.palette.color(selected ? QPalette::HighlightedText : QPalette::Text);
    int x = area.left();
    const int y = area.top() + (area.height() - fm.height()) / 2 + fm.ascent();
    painter->setPen(ink);
    painter->drawText(x, y, before);
    x += fm.horizontalAdvance(before);
    const int w = fm.horizontalAdvance(match);
    painter->fillRect(QRect(x, area.top() + (area.height() - fm.height()) / 2, w, fm.height()),
                      QColor(255, 235, 59));
    painter->setPen(Qt::black);
    QFont bold = opt.font;
    bold.setBold(true);
    painter->setFont(bold);
    painter->drawText(x, y, match);
    painter->setFont(opt.font);
    x += w;
    painter->setPen(ink);
    painter->drawText(x, y, after);
    painter->restore();
}
