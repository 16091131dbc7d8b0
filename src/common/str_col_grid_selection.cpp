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
    if (g->m_syncing || !index.isValid()) {
        QItemSelectionModel::setCurrentIndex(index, command);
        return;
    }
    const int newCol = index.column(), newRow = index.row() + TStrColGrid::fixedRows;
    const int oldCol = g->m_curCol, oldRow = g->m_curRow;
    if (!g->beforeMove(newCol, newRow)) {
        if (!g->m_moving && g->m_moveError) {
            QString text;
            try {
                std::rethrow_exception(g->m_moveError);
            } catch (const GridError &e) {
                text = e.text();
            } catch (const std::exception &e) {
                text = QString::fromUtf8(e.what());
            } catch (...) {
            }
            g->m_moveError = nullptr;
            emit g->moveRefused(text);
        }
        return;
    }
    g->m_curCol = newCol;
    g->m_curRow = newRow;
    QItemSelectionModel::setCurrentIndex(index, command);
    g->afterMove(oldCol, oldRow);
}

void TStrColGrid::syncCurrentToView()
{
    m_syncing = true;
    const QItemSelectionModel::SelectionFlags rows =
        m_activeOptions.testFlag(goRowSelect) ? QItemSelectionModel::Rows : QItemSelectionModel::NoUpdate;
    selectionModel()->setCurrentIndex(indexOf(m_curCol, m_curRow), QItemSelectionModel::ClearAndSelect | rows);
    m_syncing = false;
}

void TStrColGrid::restoreSelection()
{
    const QItemSelectionModel::SelectionFlags rows =
        m_activeOptions.testFlag(goRowSelect) ? QItemSelectionModel::Rows : QItemSelectionModel::NoUpdate;
    selectionModel()->select(indexOf(m_curCol, m_curRow), QItemSelectionModel::ClearAndSelect | rows);
}

void TStrColGrid::forceCurrent(int col, int row)
{
    const int oldCol = m_curCol, oldRow = m_curRow;
    if (col == oldCol && row == oldRow)
        return;
    m_curCol = col;
    m_curRow = row;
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
    const TImeMode ime = prm && prm->imeModeEnabled() ? prm->imeMode() : m_imeMode;
    if (m_inplaceEditor) {
        m_inplaceEditor->setFont(fontOf(prm));
        m_inplaceEditor->setAttribute(Qt::WA_InputMethodEnabled, imeOn(ime));
    }
    applyOptions(prm && prm->optionsEnabled() ? prm->options() : m_ownOptions);
}

bool TStrColGrid::beforeMove(int col, int row)
{
    m_moveRefused = false;
    m_moveError = nullptr;
    const int oldCol = m_curCol, oldRow = m_curRow;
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
        m_moveError = std::current_exception();
        m_moveRefused = true;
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
    m_currentCellMoved = true;
    viewport()->update();
    showEditorIfAlways();
    if (oldCol != m_curCol || oldRow != m_curRow)
        emit currentCellChanged(oldCol, oldRow, m_curCol, m_curRow);
    if (oldRow != m_curRow)
        emit currentRowChanged(oldRow, m_curRow);
}

void TStrColGrid::setCurrentCell(int col, int row)
{
    if (col < 0 || col >= m_colCount || row < fixedRows || row >= m_rowCount)
        throw GridError(QString::fromUtf8(kPosError));
    m_moving = true;
    m_moveError = nullptr;
    m_moveRefused = false;
    selectionModel()->setCurrentIndex(indexOf(col, row), QItemSelectionModel::NoUpdate);
    m_moving = false;
    if (m_moveRefused) {
        std::exception_ptr err = m_moveError;
        m_moveError = nullptr;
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
        if (m_activeOptions.testFlag(goRowSelect))
            return QRect(QPoint(0, m_curRow), QPoint(m_colCount - 1, m_curRow));
        return QRect(QPoint(m_curCol, m_curRow), QPoint(m_curCol, m_curRow));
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
    const int l = std::clamp(r.left(), 0, m_colCount - 1), rt = std::clamp(r.right(), 0, m_colCount - 1);
    const int t = std::clamp(r.top(), int(fixedRows), m_rowCount - 1);
    const int b = std::clamp(r.bottom(), int(fixedRows), m_rowCount - 1);
    selectionModel()->select(
        QItemSelection(indexOf(std::min(l, rt), std::min(t, b)), indexOf(std::max(l, rt), std::max(t, b))),
        QItemSelectionModel::ClearAndSelect);
    viewport()->update();
}
