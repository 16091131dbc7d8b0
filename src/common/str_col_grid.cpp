#include "common/str_col_grid.h"

#include "common/str_col_grid_parts.h"
#include "common/text_table.h"

#include <QCoreApplication>
#include <QFocusEvent>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPalette>
#include <QScrollBar>
#include <QTimer>

#include <algorithm>

namespace str_col_grid {

const char *const kPosError = "ｾﾙ位置がｸﾞﾘｯﾄﾞの範囲を超えました。";
const char *const kIndexError = "ｲﾝﾃﾞｯｸｽが範囲を超えました。";
const char *const kRangeError = "範囲が不正です";

QStringList splitLines(const QString &text)
{
    QString t = text;
    t.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    t.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return t.split(QLatin1Char('\n'));
}

bool imeOn(TImeMode m) { return m != imDisable && m != imClose; }

}  // namespace str_col_grid

using namespace str_col_grid;

// ---------------------------------------------------------------------------------------------
// TStrColGrid: construction, size and texts

TStrColGrid::TStrColGrid(QWidget *parent)
    : QTableView(parent), CellParams(this), Fonts(this)
{
    const QPalette pal = palette();
    m_color = pal.color(QPalette::Base);
    m_fixedColor = pal.color(QPalette::Button);
    m_fontColor = pal.color(QPalette::Text);
    m_focusCellColor = pal.color(QPalette::Highlight);
    m_focusCellFontColor = pal.color(QPalette::HighlightedText);
    m_ownOptions = goFixedVertLine | goFixedHorzLine | goVertLine | goHorzLine | goRangeSelect;
    m_activeOptions = m_ownOptions;
    m_cells.resize(size_t(m_rowCount));

    m_model = new TStrColGridModel(this);
    m_header = new TStrColGridHeader(this);
    m_delegate = new TStrColGridDelegate(this);
    setHorizontalHeader(m_header);
    setModel(m_model);
    QItemSelectionModel *old = selectionModel();
    setSelectionModel(new TStrColGridSelectionModel(m_model, this));
    delete old;
    setItemDelegate(m_delegate);

    setShowGrid(false);
    setWordWrap(false);
    setCornerButtonEnabled(false);
    verticalHeader()->hide();
    verticalHeader()->setMinimumSectionSize(0);
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    verticalHeader()->setDefaultSectionSize(m_defaultRowHeight + lineH());
    m_header->setDefaultSectionSize(m_defaultColWidth + lineW());
    for (int c = 0; c < m_colCount; ++c)
        m_header->resizeSection(c, m_defaultColWidth + lineW());
    m_titleHeight = m_defaultRowHeight;

    applyOptions(m_activeOptions);
    syncCurrentToView();
}

TStrColGrid::~TStrColGrid() = default;

void TStrColGrid::updateTitle() { m_header->viewport()->update(); }

int TStrColGrid::lineW() const { return m_activeOptions.testFlag(goVertLine) ? 1 : 0; }
int TStrColGrid::lineH() const { return m_activeOptions.testFlag(goHorzLine) ? 1 : 0; }
int TStrColGrid::fixedLineH() const { return m_activeOptions.testFlag(goFixedHorzLine) ? 1 : 0; }

QModelIndex TStrColGrid::indexOf(int col, int row) const { return m_model->index(row - fixedRows, col); }

void TStrColGrid::setColCount(int n)
{
    n = std::max(1, n);
    const int old = m_colCount;
    if (n == old)
        return;
    if (n > old) {
        m_model->insCols(old, n - 1, n);
        for (int c = old; c < n; ++c)
            m_header->resizeSection(c, m_defaultColWidth + lineW());
    } else {
        if (m_curCol >= n)
            forceCurrent(n - 1, m_curRow);
        m_model->remCols(n, old - 1, n);
    }
    if (selectionModel()->selection().isEmpty())
        restoreSelection();
}

void TStrColGrid::setRowCount(int n)
{
    n = std::max(fixedRows + 1, n);
    const int old = m_rowCount;
    if (n == old)
        return;
    if (n > old) {
        if (m_cells.size() < size_t(n))
            m_cells.resize(size_t(n));
        m_model->insRows(old - fixedRows, n - fixedRows - 1, n);
    } else {
        if (m_curRow >= n)
            forceCurrent(m_curCol, n - 1);
        m_model->remRows(n - fixedRows, old - fixedRows - 1, n);
        // Rows that leave the grid take their texts with them; rows added later start empty.
        m_cells.resize(size_t(n));
    }
    if (selectionModel()->selection().isEmpty())
        restoreSelection();
}

QString TStrColGrid::cell(int col, int row) const
{
    if (col < 0 || row < 0 || size_t(row) >= m_cells.size())
        return {};
    return m_cells[size_t(row)].value(col);
}

void TStrColGrid::setCell(int col, int row, const QString &text)
{
    if (col < 0 || row < 0)
        return;
    if (size_t(row) >= m_cells.size())
        m_cells.resize(size_t(row) + 1);
    QStringList &r = m_cells[size_t(row)];
    while (r.size() <= col)
        r.append(QString());
    if (r[col] == text)
        return;
    r[col] = text;
    if (row < m_rowCount && col < m_colCount)
        m_model->cellChanged(col, row);
}

QStringList TStrColGrid::rowTexts(int row) const
{
    if (row < 0 || size_t(row) >= m_cells.size())
        return {};
    return m_cells[size_t(row)];
}

void TStrColGrid::setRowTexts(int row, const QStringList &texts)
{
    if (row < 0)
        return;
    const int n = std::max(int(texts.size()), int(rowTexts(row).size()));
    for (int c = 0; c < n; ++c)
        setCell(c, row, texts.value(c));
}

void TStrColGrid::setRows(int firstRow, QVector<QStringList> rows)
{
    firstRow = std::max(int(fixedRows), firstRow);
    if (rows.isEmpty())
        return;
    const int end = firstRow + int(rows.size());  // one past the last row written
    if (m_cells.size() < size_t(end))
        m_cells.resize(size_t(end));
    for (int i = 0; i < rows.size(); ++i)
        m_cells[size_t(firstRow + i)] = std::move(rows[i]);
    const int oldCount = m_rowCount;
    if (end > oldCount)
        m_model->insRows(oldCount - fixedRows, end - fixedRows - 1, end);
    // Rows that were there before changed their texts; the added ones are new to the view anyway.
    m_model->rowsChanged(firstRow, std::min(end, oldCount) - 1);
    if (selectionModel()->selection().isEmpty())
        restoreSelection();
}

void TStrColGrid::setTable(const TextTable &table)
{
    setColCount(table.columnCount());
    setRowCount(fixedRows + std::max(1, table.rowCount()));
    setRowTexts(0, table.titles);
    QVector<QStringList> rows = table.rows;
    if (rows.isEmpty())
        rows.append(QStringList());
    setRows(fixedRows, std::move(rows));
    // The parameters of an earlier table go with its rows.
    CellParams.Clear();
    for (int c = 0; c < table.columnCount(); ++c) {
        const TextTable::Align a = table.alignment(c);
        if (a == TextTable::Align::Left || table.rowCount() == 0)
            continue;
        TSCGCellParam *p = CellParams.Add();
        p->m_col = p->m_colMax = c;
        p->m_row = fixedRows;
        p->m_rowMax = fixedRows + table.rowCount() - 1;
        p->m_rangeEnabled = true;
        p->m_alignment = a == TextTable::Align::Right ? taRightJustify : taCenter;
    }
}

// ---------------------------------------------------------------------------------------------
// Geometry and options

int TStrColGrid::colWidth(int col) const
{
    if (col < 0 || col >= m_colCount)
        return 0;
    const int s = m_header->sectionSize(col);
    return s == 0 ? 0 : std::max(0, s - lineW());
}

void TStrColGrid::setColWidth(int col, int w)
{
    if (col < 0 || col >= m_colCount)
        return;
    // A zero width hides the column, its grid line included.
    m_header->resizeSection(col, w <= 0 ? 0 : w + lineW());
}

int TStrColGrid::rowHeight(int row) const
{
    if (row == 0)
        return m_titleHeight;
    if (row < 0 || row >= m_rowCount)
        return 0;
    const int s = verticalHeader()->sectionSize(row - fixedRows);
    return s == 0 ? 0 : std::max(0, s - lineH());
}

void TStrColGrid::setRowHeight(int row, int h)
{
    if (row == 0) {
        m_titleHeight = std::max(0, h);
        m_header->updateGeometry();
        updateGeometries();
        return;
    }
    if (row < 0 || row >= m_rowCount)
        return;
    verticalHeader()->resizeSection(row - fixedRows, h <= 0 ? 0 : h + lineH());
}

void TStrColGrid::setDefaultRowHeight(int h)
{
    m_defaultRowHeight = std::max(0, h);
    verticalHeader()->setDefaultSectionSize(m_defaultRowHeight + lineH());
    for (int r = fixedRows; r < m_rowCount; ++r)
        setRowHeight(r, m_defaultRowHeight);
    setRowHeight(0, m_defaultRowHeight);
}

void TStrColGrid::relayoutSections(TGridOptions oldOptions)
{
    // Section sizes hold the cell plus its grid line; keep the cell sizes when lines come or go.
    const int dw = (m_activeOptions.testFlag(goVertLine) ? 1 : 0) - (oldOptions.testFlag(goVertLine) ? 1 : 0);
    const int dh = (m_activeOptions.testFlag(goHorzLine) ? 1 : 0) - (oldOptions.testFlag(goHorzLine) ? 1 : 0);
    if (dw) {
        m_header->setDefaultSectionSize(m_defaultColWidth + lineW());
        for (int c = 0; c < m_colCount; ++c)
            if (const int s = m_header->sectionSize(c); s > 0)
                m_header->resizeSection(c, std::max(0, s + dw));
    }
    if (dh) {
        verticalHeader()->setDefaultSectionSize(m_defaultRowHeight + lineH());
        for (int r = 0; r < m_rowCount - fixedRows; ++r)
            if (const int s = verticalHeader()->sectionSize(r); s > 0)
                verticalHeader()->resizeSection(r, std::max(0, s + dh));
    }
    if (oldOptions.testFlag(goFixedHorzLine) != m_activeOptions.testFlag(goFixedHorzLine)) {
        m_header->updateGeometry();
        updateGeometries();
    }
}

void TStrColGrid::applyOptions(TGridOptions o)
{
    const TGridOptions old = m_activeOptions;
    m_activeOptions = o;
    setSelectionBehavior(o.testFlag(goRowSelect) ? QAbstractItemView::SelectRows : QAbstractItemView::SelectItems);
    setSelectionMode(o.testFlag(goRangeSelect) ? QAbstractItemView::ContiguousSelection
                                               : QAbstractItemView::SingleSelection);
    // A double click, F2 and typing open the editor; so do Enter (keyPressEvent) and a click on the
    // cell that is already current (mouseReleaseEvent).
    setEditTriggers(canEditInPlace() ? (QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                                        QAbstractItemView::AnyKeyPressed)
                                     : QAbstractItemView::NoEditTriggers);
    setTabKeyNavigation(o.testFlag(goTabs));
    m_header->setSectionResizeMode(o.testFlag(goColSizing) ? QHeaderView::Interactive : QHeaderView::Fixed);
    if (old != o) {
        relayoutSections(old);
        if (old.testFlag(goEditing) != o.testFlag(goEditing) || old.testFlag(goRowSelect) != o.testFlag(goRowSelect))
            m_model->flagsChanged();
        viewport()->update();
        m_header->viewport()->update();
    }
}

void TStrColGrid::setOptions(TGridOptions o)
{
    m_ownOptions = o;
    try {
        applyCellParam(m_curCol, m_curRow);
    } catch (const GridError &) {
        applyOptions(o);
    }
    restoreSelection();
}

void TStrColGrid::setRowSelect(bool on)
{
    TGridOptions o = m_ownOptions;
    o.setFlag(goRowSelect, on);
    setOptions(o);
}

void TStrColGrid::setEditing(bool on)
{
    TGridOptions o = m_ownOptions;
    o.setFlag(goEditing, on);
    setOptions(o);
}

void TStrColGrid::setImeMode(TImeMode m)
{
    m_imeMode = m;
    setAttribute(Qt::WA_InputMethodEnabled, imeOn(m));
}

// ---------------------------------------------------------------------------------------------
// Events

void TStrColGrid::paintEvent(QPaintEvent *e)
{
    if (BeforeDraw)
        BeforeDraw(*this);
    QTableView::paintEvent(e);
    m_currentCellMoved = false;
}

void TStrColGrid::mousePressEvent(QMouseEvent *e)
{
    // A right-click only gives the focus; the current cell and the selection stay, so a pop-up
    // menu acts on the rows selected before.
    m_pressOnCurrent = false;
    if (e->button() == Qt::RightButton) {
        setFocus(Qt::MouseFocusReason);
        e->accept();
        return;
    }
    m_moveRefused = false;
    m_dragAnchor = QPersistentModelIndex();
    m_dragSelected = false;
    m_pressOutside = false;
    // A press on the empty area beside or below the cells only gives the focus: the current cell
    // stays selected, as the grid always shows it.
    if (!indexAt(e->position().toPoint()).isValid()) {
        m_pressOutside = true;
        setFocus(Qt::MouseFocusReason);
        e->accept();
        return;
    }
    // A click that only brings the focus to the grid does not open the editor (the focus arrives
    // just before the press).
    const bool focusedByThisClick = m_focusedByMouse;
    m_focusedByMouse = false;
    m_pressOnCurrent = !focusedByThisClick && e->button() == Qt::LeftButton && e->modifiers() == Qt::NoModifier &&
                       indexAt(e->position().toPoint()) == currentIndex();
    QTableView::mousePressEvent(e);
    if (m_moveRefused) {
        m_moveRefused = false;
        restoreSelection();
        return;
    }
    if (e->button() == Qt::LeftButton && e->modifiers() == Qt::NoModifier &&
        m_activeOptions.testFlag(goRangeSelect) && indexAt(e->position().toPoint()).isValid())
        m_dragAnchor = currentIndex();
}

void TStrColGrid::mouseMoveEvent(QMouseEvent *e)
{
    // Dragging selects from the pressed cell to the cell under the mouse; the pressed cell stays
    // the current cell, so the move events do not run for every row passed.
    if (m_pressOutside) {
        e->accept();
        return;
    }
    if (m_dragAnchor.isValid() && (e->buttons() & Qt::LeftButton) && state() != EditingState) {
        // Past an edge of the view the list scrolls on; past the last row or column the
        // selection reaches the last one.
        QPoint pos = e->position().toPoint();
        const QRect area = viewport()->rect();
        if (pos.y() < area.top())
            verticalScrollBar()->triggerAction(QAbstractSlider::SliderSingleStepSub);
        else if (pos.y() > area.bottom())
            verticalScrollBar()->triggerAction(QAbstractSlider::SliderSingleStepAdd);
        if (pos.x() < area.left())
            horizontalScrollBar()->triggerAction(QAbstractSlider::SliderSingleStepSub);
        else if (pos.x() > area.right())
            horizontalScrollBar()->triggerAction(QAbstractSlider::SliderSingleStepAdd);
        pos.setX(std::clamp(pos.x(), area.left(), area.right()));
        pos.setY(std::clamp(pos.y(), area.top(), area.bottom()));
        int toRow = rowAt(pos.y()), toCol = columnAt(pos.x());
        if (toRow < 0)
            toRow = m_model->rowCount() - 1;
        if (toCol < 0)
            toCol = m_model->columnCount() - 1;
        const QModelIndex to = m_model->index(toRow, toCol);
        if (to.isValid()) {
            QItemSelectionModel::SelectionFlags flags = QItemSelectionModel::ClearAndSelect;
            if (m_activeOptions.testFlag(goRowSelect))
                flags |= QItemSelectionModel::Rows;
            const QModelIndex a = m_dragAnchor;
            const QModelIndex tl = m_model->index(std::min(a.row(), to.row()), std::min(a.column(), to.column()));
            const QModelIndex br = m_model->index(std::max(a.row(), to.row()), std::max(a.column(), to.column()));
            selectionModel()->select(QItemSelection(tl, br), flags);
            m_dragSelected = true;
        }
        e->accept();
        return;
    }
    QTableView::mouseMoveEvent(e);
}

void TStrColGrid::mouseReleaseEvent(QMouseEvent *e)
{
    m_dragAnchor = QPersistentModelIndex();
    if (m_pressOutside) {
        m_pressOutside = false;
        e->accept();
        return;
    }
    // A press on a cell that was already selected makes the view select on release instead;
    // after a drag that would throw the dragged range away.
    const bool dragged = m_dragSelected;
    m_dragSelected = false;
    const QItemSelection dragRange = selectionModel()->selection();
    QTableView::mouseReleaseEvent(e);
    if (dragged && selectionModel()->selection() != dragRange)
        selectionModel()->select(dragRange, QItemSelectionModel::ClearAndSelect);
    const bool onCurrent = m_pressOnCurrent;
    m_pressOnCurrent = false;
    if (onCurrent && !dragged && e->button() == Qt::LeftButton && canEditInPlace() && state() != EditingState &&
        indexAt(e->position().toPoint()) == currentIndex())
        edit(currentIndex());
}

void TStrColGrid::showEditorIfAlways()
{
    if (!m_activeOptions.testFlag(goAlwaysShowEditor) || !canEditInPlace())
        return;
    // Later, when the view has finished its own work for the move (it closes the old editor).
    QTimer::singleShot(0, this, [this] {
        if (hasFocus() && state() != EditingState && canEditInPlace() &&
            m_activeOptions.testFlag(goAlwaysShowEditor) && currentIndex().isValid())
            edit(currentIndex());
    });
}

QModelIndex TStrColGrid::moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers)
{
    // A row-selecting list shows no current column: Left and Right scroll its columns instead of
    // moving an invisible column, and Home and End go to the first and last row.
    if (m_activeOptions.testFlag(goRowSelect) && currentIndex().isValid()) {
        const QModelIndex cur = currentIndex();
        switch (action) {
        case MoveLeft:
        case MoveRight:
            horizontalScrollBar()->triggerAction(action == MoveLeft ? QAbstractSlider::SliderSingleStepSub
                                                                    : QAbstractSlider::SliderSingleStepAdd);
            return cur;
        case MoveHome:
            return m_model->index(0, cur.column());
        case MoveEnd:
            return m_model->index(m_model->rowCount() - 1, cur.column());
        default:
            break;
        }
    }
    return QTableView::moveCursor(action, modifiers);
}

void TStrColGrid::scrollTo(const QModelIndex &index, ScrollHint hint)
{
    // The current column of a row-selecting list is not shown; moving between rows must not
    // scroll back to it and undo a sideways scroll.
    if (m_activeOptions.testFlag(goRowSelect)) {
        const int x = horizontalScrollBar()->value();
        QTableView::scrollTo(index, hint);
        horizontalScrollBar()->setValue(x);
        return;
    }
    QTableView::scrollTo(index, hint);
}

void TStrColGrid::closeEditor(QWidget *editor, QAbstractItemDelegate::EndEditHint hint)
{
    // Without goTabs, Tab in the editor finishes the edit and leaves the grid, as Tab does when no
    // editor is open.
    if ((hint == QAbstractItemDelegate::EditNextItem || hint == QAbstractItemDelegate::EditPreviousItem) &&
        !m_activeOptions.testFlag(goTabs)) {
        QTableView::closeEditor(editor, QAbstractItemDelegate::NoHint);
        focusNextPrevChild(hint == QAbstractItemDelegate::EditNextItem);
        return;
    }
    QTableView::closeEditor(editor, hint);
}

void TStrColGrid::keyPressEvent(QKeyEvent *e)
{
    // Copy and paste belong to the window's menu (tab-separated blocks), not to the view.
    if (e->matches(QKeySequence::Copy) || e->matches(QKeySequence::Paste)) {
        e->ignore();
        return;
    }
    // Enter opens the current cell's editor; in the editor it finishes the edit.
    if ((e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) &&
        (e->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier && canEditInPlace() && state() != EditingState &&
        currentIndex().isValid()) {
        if (edit(currentIndex(), QAbstractItemView::EditKeyPressed, e)) {
            e->accept();
            return;
        }
    }
    m_focusedByMouse = false;
    m_moveRefused = false;
    QTableView::keyPressEvent(e);
    // Left and Right scrolled a row list (moveCursor); the view calls that no move and would pass
    // the key on to the window.
    if (m_activeOptions.testFlag(goRowSelect) && (e->key() == Qt::Key_Left || e->key() == Qt::Key_Right))
        e->accept();
    if (m_moveRefused) {
        // Shift+arrow selects before it asks to move; a refused move keeps the old selection.
        m_moveRefused = false;
        restoreSelection();
    }
}

void TStrColGrid::keyboardSearch(const QString &) {}

void TStrColGrid::inputMethodEvent(QInputMethodEvent *e)
{
    // Japanese typed on a cell opens its editor like any key, and the editor gets the text (the
    // view would open the editor but drop this first text of the input method).
    if (canEditInPlace() && state() != EditingState && currentIndex().isValid() &&
        (!e->commitString().isEmpty() || !e->preeditString().isEmpty())) {
        if (edit(currentIndex(), QAbstractItemView::AnyKeyPressed, nullptr) && m_inplaceEditor) {
            QCoreApplication::sendEvent(m_inplaceEditor, e);
            return;
        }
    }
    QTableView::inputMethodEvent(e);
}

void TStrColGrid::focusInEvent(QFocusEvent *e)
{
    // Returning from the own in-place editor is not a focus brought by a click.
    m_focusedByMouse = e->reason() == Qt::MouseFocusReason;
    QTableView::focusInEvent(e);
    try {
        applyCellParam(m_curCol, m_curRow);
    } catch (const GridError &) {
    }
    viewport()->update();
    showEditorIfAlways();
}

void TStrColGrid::focusOutEvent(QFocusEvent *e)
{
    QTableView::focusOutEvent(e);
    viewport()->update();
}
