#pragma once
// The pieces TStrColGrid is built from, seen only by the grid's own files: the item model over
// its texts, the selection model that runs the move events, the delegate that paints data cells
// and opens the in-place editor, and the title row.

#include "common/str_col_grid.h"

#include <QAbstractTableModel>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QStyledItemDelegate>

namespace str_col_grid {

extern const char *const kPosError;
extern const char *const kIndexError;
extern const char *const kRangeError;

// Lines of a cell text; CR LF, CR and LF all end a line. An empty text is one empty line.
QStringList splitLines(const QString &text);
// Whether an input method mode leaves the input method on.
bool imeOn(TImeMode m);

}  // namespace str_col_grid

class TStrColGridModel : public QAbstractTableModel {
public:
    explicit TStrColGridModel(TStrColGrid *grid) : QAbstractTableModel(grid), g(grid) {}

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role) override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

    // Row and column counts change only through these, so the view hears of every change.
    void insRows(int first, int last, int newCount);
    void remRows(int first, int last, int newCount);
    void insCols(int first, int last, int newCount);
    void remCols(int first, int last, int newCount);
    // A block of data rows whose texts changed; one signal for all of them.
    void rowsChanged(int firstRow, int lastRow);
    void cellChanged(int col, int row);
    // Editability follows the grid's options.
    void flagsChanged();

private:
    TStrColGrid *g;
};

// Every change of the current cell, by mouse, keyboard or program, passes here: the grid's
// handlers run before the move and can refuse it.
class TStrColGridSelectionModel : public QItemSelectionModel {
public:
    TStrColGridSelectionModel(QAbstractItemModel *model, TStrColGrid *grid)
        : QItemSelectionModel(model, grid), g(grid)
    {
    }

    void setCurrentIndex(const QModelIndex &index, QItemSelectionModel::SelectionFlags command) override;

private:
    TStrColGrid *g;
};

class TStrColGridDelegate : public QStyledItemDelegate {
public:
    explicit TStrColGridDelegate(TStrColGrid *grid) : QStyledItemDelegate(grid), g(grid) {}

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &, const QModelIndex &index) const override;
    void updateEditorGeometry(QWidget *editor, const QStyleOptionViewItem &option,
                              const QModelIndex &) const override;

private:
    TStrColGrid *g;
};

// The title row (row 0), painted by the grid like any other cell.
class TStrColGridHeader : public QHeaderView {
public:
    explicit TStrColGridHeader(TStrColGrid *grid);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *e) override;
    void paintSection(QPainter *painter, const QRect &rect, int logicalIndex) const override;

private:
    TStrColGrid *g;
};
