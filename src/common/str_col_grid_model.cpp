// The grid's texts as an item model: data rows are the grid's rows from 1 on, row 0 is the header.

#include "common/str_col_grid_parts.h"

int TStrColGridModel::rowCount(const QModelIndex &parent) const
{
    // The fixed rows are not model rows, and the header shows row 0. A grid with rowCount_ rows
    // therefore has rowCount_ minus fixedRows model rows.
    return parent.isValid() ? 0 : g->rowCount_ - TStrColGrid::fixedRows;
}

int TStrColGridModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : g->colCount_;
}

QVariant TStrColGridModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid())
        return {};
    // Display, edit and accessible text all read the same cell string.
    if (role == Qt::DisplayRole || role == Qt::EditRole || role == Qt::AccessibleTextRole)
        return g->cell(index.column(), index.row() + TStrColGrid::fixedRows);
    return {};
}

bool TStrColGridModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (!index.isValid() || role != Qt::EditRole)
        return false;
    const int col = index.column(), row = index.row() + TStrColGrid::fixedRows;
    g->setCell(col, row, value.toString());
    // cellEdited fires only after the text is stored, and only for edits that come through this
    // model.
    emit g->cellEdited(col, row);
    return true;
}

Qt::ItemFlags TStrColGridModel::flags(const QModelIndex &index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    // Cells are editable only while canEditInPlace allows it.
    if (g->canEditInPlace())
        f |= Qt::ItemIsEditable;
    return f;
}

QVariant TStrColGridModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal && (role == Qt::DisplayRole || role == Qt::AccessibleTextRole))
        return g->cell(section, 0);
    return {};
}

void TStrColGridModel::insRows(int first, int last, int newCount)
{
    beginInsertRows({}, first, last);
    // The count changes between begin and end, as Qt's model rules require, so views see the old
    // count before and the new count after. first and last are model rows.
    g->rowCount_ = newCount;
    endInsertRows();
}

void TStrColGridModel::remRows(int first, int last, int newCount)
{
    beginRemoveRows({}, first, last);
    g->rowCount_ = newCount;
    endRemoveRows();
}

void TStrColGridModel::insCols(int first, int last, int newCount)
{
    beginInsertColumns({}, first, last);
    g->colCount_ = newCount;
    endInsertColumns();
}

void TStrColGridModel::remCols(int first, int last, int newCount)
{
    beginRemoveColumns({}, first, last);
    g->colCount_ = newCount;
    endRemoveColumns();
}

void TStrColGridModel::rowsChanged(int firstRow, int lastRow)
{
    if (lastRow < firstRow || columnCount() == 0)
        return;
    // Grid rows become model rows by subtracting fixedRows. Nothing is emitted for an empty span
    // or for a grid with no columns.
    emit dataChanged(index(firstRow - TStrColGrid::fixedRows, 0),
                     index(lastRow - TStrColGrid::fixedRows, columnCount() - 1), {Qt::DisplayRole, Qt::EditRole});
}

void TStrColGridModel::cellChanged(int col, int row)
{
    // Row 0 lives in the header, so a change there is reported as header data.
    if (row == 0)
        emit headerDataChanged(Qt::Horizontal, col, col);
    else {
        const QModelIndex i = index(row - TStrColGrid::fixedRows, col);
        emit dataChanged(i, i, {Qt::DisplayRole, Qt::EditRole});
    }
}

void TStrColGridModel::flagsChanged()
{
    // With no rows or no columns there is no valid index to span, so nothing is emitted.
    if (rowCount() > 0 && columnCount() > 0)
        emit dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1));
}
