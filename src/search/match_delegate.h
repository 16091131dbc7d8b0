#pragma once
// Draws a result's matching line with the matched characters highlighted. The item carries the
// match's start and length in MatchStartRole and MatchLengthRole.

#include <QStyledItemDelegate>

class MatchDelegate : public QStyledItemDelegate {
public:
    static constexpr int MatchStartRole = Qt::UserRole + 1;
    static constexpr int MatchLengthRole = Qt::UserRole + 2;
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
};
