// The current cell and the selection: every move passes the selection model, which runs the
// grid's move events first and lets them refuse it.

#include "common/str_col_grid_parts.h"

#include <algorithm>
#include <climits>

using str_col_grid::imeOn;
using str_col_grid::kPosError;

void TStrColGridSelectionModel::setCurrentIndex(const QModelIndex &index,
                                                QItemSelectionModel::SelectionFlags command)
{
    if (g->syncing_ || !index.isValid()) {
        QItemSelectionModel::setCurrentIndex(index, command);
        return;
    }
    const int newCol = index.column(), newRow = index.row() + TStrColGrid::fixedRows;
    const int oldCol = g->curCol_, oldRow = g->curRow_;
    if (!g->beforeMove(newCol, newRow)) {
        if (!g->moving_ && g->moveError_) {
            QString text;
            try {
                std::rethrow_exception(g->moveError_);
            } catch (const GridError &e) {
                text = e.text();
            } catch (const std::exception &e) {
                text = QString::fromUtf8(e.what());
            } catch (...) {
            }
            g->moveError_ = nullptr;
            emit g->moveRefused(text);
        }
        return;
    }
    g->curCol_ = newCol;
    g->curRow_ = newRow;
    QItemSelectionModel::setCurrentIndex(index, command);
    g->afterMove(oldCol, oldRow);
}

void TStrColGrid::syncCurrentToView()
{
    syncing_ = true;
    const QItemSelectionModel::SelectionFlags rows =
        activeOptions_.testFlag(goRowSelect) ? QItemSelectionModel::Rows : QItemSelectionModel::NoUpdate;
    selectionModel()->setCurrentIndex(indexOf(curCol_, curRow_), QItemSelectionModel::ClearAndSelect | rows);
    syncing_ = false;
}

void TStrColGrid::restoreSelection()
{
    const QItemSelectionModel::SelectionFlags rows =
        activeOptions_.testFlag(goRowSelect) ? QItemSelectionModel::Rows : QItemSelectionModel::NoUpdate;
    selectionModel()->select(indexOf(curCol_, curRow_), QItemSelectionModel::ClearAndSelect | rows);
}

void TStrColGrid::forceCurrent(int col, int row)
{
    const int oldCol = curCol_, oldRow = curRow_;
    if (col == oldCol && row == oldRow)
        return;
    curCol_ = col;
    curRow_ = row;
    syncCurrentToView();
    try {
        applyCellParam(col, row);
    } catch (const GridError &) {
    }
    afterMove(oldCol, oldRow);
}

void TStrColGrid::applyCellParam(int col, int row)
{
    const TSCGCellParam *prm = CellParams.find(col, row);
    const TImeMode ime = prm && prm->imeModeEnabled() ? prm->imeMode() : imeMode_;
    if (inplaceEditor_) {
        inplaceEditor_->setFont(fontOf(prm));
        inplaceEditor_->setAttribute(Qt::WA_InputMethodEnabled, imeOn(ime));
    }
    applyOptions(prm && prm->optionsEnabled() ? prm->options() : ownOptions_);
}

bool TStrColGrid::beforeMove(int col, int row)
{
    moveRefused_ = false;
    moveError_ = nullptr;
    const int oldCol = curCol_, oldRow = curRow_;
    try {
        applyCellParam(col, row);
        if (col != oldCol || row != oldRow) {
            const bool colChanged = col != oldCol, rowChanged = row != oldRow;
            if (TSCGCellParam *p = CellParams.find(oldCol, oldRow)) {
                if (p->OnExitCell)
                    p->OnExitCell(*this, oldCol, oldRow, col, row);
                if (colChanged && p->OnExitCol)
                    p->OnExitCol(*this, oldCol, oldRow, col, row);
                if (rowChanged && p->OnExitRow)
                    p->OnExitRow(*this, oldCol, oldRow, col, row);
            }
            if (TSCGCellParam *p = CellParams.find(col, row)) {
                if (p->OnEnterCell)
                    p->OnEnterCell(*this, oldCol, oldRow, col, row);
                if (colChanged && p->OnEnterCol)
                    p->OnEnterCol(*this, oldCol, oldRow, col, row);
                if (rowChanged && p->OnEnterRow)
                    p->OnEnterRow(*this, oldCol, oldRow, col, row);
            }
            if (OnCellChanged)
                OnCellChanged(*this, oldCol, oldRow, col, row);
            if (colChanged && OnColChanged)
                OnColChanged(*this, oldCol, col);
            if (rowChanged && OnRowChanged)
                OnRowChanged(*this, oldRow, row);
        }
    } catch (...) {
        moveError_ = std::current_exception();
        moveRefused_ = true;
        // The refused cell's options and editor settings must not stay in force.
        try {
            applyCellParam(oldCol, oldRow);
        } catch (...) {
        }
        return false;
    }
    return true;
}

void TStrColGrid::afterMove(int oldCol, int oldRow)
{
    currentCellMoved_ = true;
    viewport()->update();
    showEditorIfAlways();
    if (oldCol != curCol_ || oldRow != curRow_)
        emit currentCellChanged(oldCol, oldRow, curCol_, curRow_);
    if (oldRow != curRow_)
        emit currentRowChanged(oldRow, curRow_);
}

void TStrColGrid::setCurrentCell(int col, int row)
{
    if (col < 0 || col >= colCount_ || row < fixedRows || row >= rowCount_)
        throw GridError(QString::fromUtf8(kPosError));
    moving_ = true;
    moveError_ = nullptr;
    moveRefused_ = false;
    selectionModel()->setCurrentIndex(indexOf(col, row), QItemSelectionModel::NoUpdate);
    moving_ = false;
    if (moveRefused_) {
        std::exception_ptr err = moveError_;
        moveError_ = nullptr;
        if (err)
            std::rethrow_exception(err);
        return;
    }
    restoreSelection();
    scrollTo(indexOf(col, row));
}

QRect TStrColGrid::selection() const
{
    const QItemSelection sel = selectionModel()->selection();
    if (sel.isEmpty()) {
        if (activeOptions_.testFlag(goRowSelect))
            return QRect(QPoint(0, curRow_), QPoint(colCount_ - 1, curRow_));
        return QRect(QPoint(curCol_, curRow_), QPoint(curCol_, curRow_));
    }
    int l = INT_MAX, t = INT_MAX, r = -1, b = -1;
    for (const QItemSelectionRange &range : sel) {
        l = std::min(l, range.left());
        t = std::min(t, range.top());
        r = std::max(r, range.right());
        b = std::max(b, range.bottom());
    }
    return QRect(QPoint(l, t + fixedRows), QPoint(r, b + fixedRows));
}

void TStrColGrid::setSelection(const QRect &r)
{
    const int l = std::clamp(r.left(), 0, colCount_ - 1), rt = std::clamp(r.right(), 0, colCount_ - 1);
    const int t = std::clamp(r.top(), int(fixedRows), rowCount_ - 1);
    const int b = std::clamp(r.bottom(), int(fixedRows), rowCount_ - 1);
    selectionModel()->select(
        QItemSelection(indexOf(std::min(l, rt), std::min(t, b)), indexOf(std::max(l, rt), std::max(t, b))),
        QItemSelectionModel::ClearAndSelect);
    viewport()->update();
}
