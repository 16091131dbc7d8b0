#pragma once
// Draws the calendar's day cells with their own colours and a frame around the current cell, so
// the keyboard's cursor shows without a selection colour hiding what the day's colour says.

#include <QStyledItemDelegate>

class CalendarCursorDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
};
