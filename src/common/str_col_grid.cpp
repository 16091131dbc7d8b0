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
    color_ = pal.color(QPalette::Base);
    fixedColor_ = pal.color(QPalette::Button);
    fontColor_ = pal.color(QPalette::Text);
    focusCellColor_ = pal.color(QPalette::Highlight);
    focusCellFontColor_ = pal.color(QPalette::HighlightedText);
    ownOptions_ = goFixedVertLine | goFixedHorzLine | goVertLine | goHorzLine | goRangeSelect;
    activeOptions_ = ownOptions_;
    cells_.resize(size_t(rowCount_));

    model_ = new TStrColGridModel(this);
    header_ = new TStrColGridHeader(this);
    delegate_ = new TStrColGridDelegate(this);
    setHorizontalHeader(header_);
    setModel(model_);
    QItemSelectionModel *old = selectionModel();
    setSelectionModel(new TStrColGridSelectionModel(model_, this));
    delete old;
    setItemDelegate(delegate_);

    setShowGrid(false);
    setWordWrap(false);
    setCornerButtonEnabled(false);
    verticalHeader()->hide();
    verticalHeader()->setMinimumSectionSize(0);
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    verticalHeader()->setDefaultSectionSize(defaultRowHeight_ + lineH());
    header_->setDefaultSectionSize(defaultColWidth_ + lineW());
    for (int c = 0; c < colCount_; ++c)
        header_->resizeSection(c, defaultColWidth_ + lineW());
    titleHeight_ = defaultRowHeight_;

    applyOptions(activeOptions_);
    syncCurrentToView();
}

TStrColGrid::~TStrColGrid() = default;

void TStrColGrid::updateTitle() { header_->viewport()->update(); }

int TStrColGrid::lineW() const { return activeOptions_.testFlag(goVertLine) ? 1 : 0; }
int TStrColGrid::lineH() const { return activeOptions_.testFlag(goHorzLine) ? 1 : 0; }
int TStrColGrid::fixedLineH() const { return activeOptions_.testFlag(goFixedHorzLine) ? 1 : 0; }

QModelIndex TStrColGrid::indexOf(int col, int row) const { return model_->index(row - fixedRows, col); }

void TStrColGrid::setColCount(int n)
{
    n = std::max(1, n);
    const int old = colCount_;
    if (n == old)
        return;
    if (n > old) {
        model_->insCols(old, n - 1, n);
        for (int c = old; c < n; ++c)
            header_->resizeSection(c, defaultColWidth_ + lineW());
    } else {
        if (curCol_ >= n)
            forceCurrent(n - 1, curRow_);
        model_->remCols(n, old - 1, n);
    }
    if (selectionModel()->selection().isEmpty())
        restoreSelection();
}

void TStrColGrid::setRowCount(int n)
{
    n = std::max(fixedRows + 1, n);
    const int old = rowCount_;
    if (n == old)
        return;
    if (n > old) {
        if (cells_.size() < size_t(n))
            cells_.resize(size_t(n));
        model_->insRows(old - fixedRows, n - fixedRows - 1, n);
    } else {
        if (curRow_ >= n)
            forceCurrent(curCol_, n - 1);
        model_->remRows(n - fixedRows, old - fixedRows - 1, n);
        // Rows that leave the grid take their texts with them; rows added later start empty.
        cells_.resize(size_t(n));
    }
    if (selectionModel()->selection().isEmpty())
        restoreSelection();
}

QString TStrColGrid::cell(int col, int row) const
{
    if (col < 0 || row < 0 || size_t(row) >= cells_.size())
        return {};
    return cells_[size_t(row)].value(col);
}

void TStrColGrid::setCell(int col, int row, const QString &text)
{
    if (col < 0 || row < 0)
        return;
    if (size_t(row) >= cells_.size())
        cells_.resize(size_t(row) + 1);
    QStringList &r = cells_[size_t(row)];
    while (r.size() <= col)
        r.append(QString());
    if (r[col] == text)
        return;
    r[col] = text;
    if (row < rowCount_ && col < colCount_)
        model_->cellChanged(col, row);
}

QStringList TStrColGrid::rowTexts(int row) const
{
    if (row < 0 || size_t(row) >= cells_.size())
        return {};
    return cells_[size_t(row)];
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
    if (cells_.size() < size_t(end))
        cells_.resize(size_t(end));
    for (int i = 0; i < rows.size(); ++i)
        cells_[size_t(firstRow + i)] = std::move(rows[i]);
    const int oldCount = rowCount_;
    if (end > oldCount)
        model_->insRows(oldCount - fixedRows, end - fixedRows - 1, end);
    // Rows that were there before changed their texts; the added ones are new to the view anyway.
    model_->rowsChanged(firstRow, std::min(end, oldCount) - 1);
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
        p->col_ = p->colMax_ = c;
        p->row_ = fixedRows;
        p->rowMax_ = fixedRows + table.rowCount() - 1;
        p->rangeEnabled_ = true;
        p->alignment_ = a == TextTable::Align::Right ? taRightJustify : taCenter;
    }
}

// ---------------------------------------------------------------------------------------------
// Geometry and options

int TStrColGrid::colWidth(int col) const
{
    if (col < 0 || col >= colCount_)
        return 0;
    const int s = header_->sectionSize(col);
    return s == 0 ? 0 : std::max(0, s - lineW());
}

void TStrColGrid::setColWidth(int col, int w)
{
    if (col < 0 || col >= colCount_)
        return;
    // A zero width hides the column, its grid line included.
    header_->resizeSection(col, w <= 0 ? 0 : w + lineW());
}

int TStrColGrid::rowHeight(int row) const
{
    if (row == 0)
        return titleHeight_;
    if (row < 0 || row >= rowCount_)
        return 0;
    const int s = verticalHeader()->sectionSize(row - fixedRows);
    return s == 0 ? 0 : std::max(0, s - lineH());
}

void TStrColGrid::setRowHeight(int row, int h)
{
    if (row == 0) {
        titleHeight_ = std::max(0, h);
        header_->updateGeometry();
        updateGeometries();
        return;
    }
    if (row < 0 || row >= rowCount_)
        return;
    verticalHeader()->resizeSection(row - fixedRows, h <= 0 ? 0 : h + lineH());
}

void TStrColGrid::setDefaultRowHeight(int h)
{
    defaultRowHeight_ = std::max(0, h);
    verticalHeader()->setDefaultSectionSize(defaultRowHeight_ + lineH());
    for (int r = fixedRows; r < rowCount_; ++r)
        setRowHeight(r, defaultRowHeight_);
    setRowHeight(0, defaultRowHeight_);
}

void TStrColGrid::relayoutSections(TGridOptions oldOptions)
{
    // Section sizes hold the cell plus its grid line; keep the cell sizes when lines come or go.
    const int dw = (activeOptions_.testFlag(goVertLine) ? 1 : 0) - (oldOptions.testFlag(goVertLine) ? 1 : 0);
    const int dh = (activeOptions_.testFlag(goHorzLine) ? 1 : 0) - (oldOptions.testFlag(goHorzLine) ? 1 : 0);
    if (dw) {
        header_->setDefaultSectionSize(defaultColWidth_ + lineW());
        for (int c = 0; c < colCount_; ++c)
            if (const int s = header_->sectionSize(c); s > 0)
                header_->resizeSection(c, std::max(0, s + dw));
    }
    if (dh) {
        verticalHeader()->setDefaultSectionSize(defaultRowHeight_ + lineH());
        for (int r = 0; r < rowCount_ - fixedRows; ++r)
            if (const int s = verticalHeader()->sectionSize(r); s > 0)
                verticalHeader()->resizeSection(r, std::max(0, s + dh));
    }
    if (oldOptions.testFlag(goFixedHorzLine) != activeOptions_.testFlag(goFixedHorzLine)) {
        header_->updateGeometry();
        updateGeometries();
    }
}

void TStrColGrid::applyOptions(TGridOptions o)
{
    const TGridOptions old = activeOptions_;
    activeOptions_ = o;
    setSelectionBehavior(o.testFlag(goRowSelect) ? QAbstractItemView::SelectRows : QAbstractItemView::SelectItems);
    setSelectionMode(o.testFlag(goRangeSelect) ? QAbstractItemView::ContiguousSelection
                                               : QAbstractItemView::SingleSelection);
    // A double click, F2 and typing open the editor; so do Enter (keyPressEvent) and a click on the
    // cell that is already current (mouseReleaseEvent).
    setEditTriggers(canEditInPlace() ? (QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                                        QAbstractItemView::AnyKeyPressed)
                                     : QAbstractItemView::NoEditTriggers);
    setTabKeyNavigation(o.testFlag(goTabs));
    header_->setSectionResizeMode(o.testFlag(goColSizing) ? QHeaderView::Interactive : QHeaderView::Fixed);
    if (old != o) {
        relayoutSections(old);
        if (old.testFlag(goEditing) != o.testFlag(goEditing) || old.testFlag(goRowSelect) != o.testFlag(goRowSelect))
            model_->flagsChanged();
        viewport()->update();
        header_->viewport()->update();
    }
}

void TStrColGrid::setOptions(TGridOptions o)
{
    ownOptions_ = o;
    try {
        applyCellParam(curCol_, curRow_);
    } catch (const GridError &) {
        applyOptions(o);
    }
    restoreSelection();
}

void TStrColGrid::setRowSelect(bool on)
{
    TGridOptions o = ownOptions_;
    o.setFlag(goRowSelect, on);
    setOptions(o);
}

void TStrColGrid::setEditing(bool on)
{
    TGridOptions o = ownOptions_;
    o.setFlag(goEditing, on);
    setOptions(o);
}

void TStrColGrid::setImeMode(TImeMode m)
{
    imeMode_ = m;
    setAttribute(Qt::WA_InputMethodEnabled, imeOn(m));
}

// ---------------------------------------------------------------------------------------------
// Events

void TStrColGrid::paintEvent(QPaintEvent *e)
{
    if (BeforeDraw)
        BeforeDraw(*this);
    QTableView::paintEvent(e);
    currentCellMoved_ = false;
}

void TStrColGrid::mousePressEvent(QMouseEvent *e)
{
    // A right-click only gives the focus; the current cell and the selection stay, so a pop-up
    // menu acts on the rows selected before.
    pressOnCurrent_ = false;
    if (e->button() == Qt::RightButton) {
        setFocus(Qt::MouseFocusReason);
        e->accept();
        return;
    }
    moveRefused_ = false;
    dragAnchor_ = QPersistentModelIndex();
    dragSelected_ = false;
    pressOutside_ = false;
    // A press on the empty area beside or below the cells only gives the focus: the current cell
    // stays selected, as the grid always shows it.
    if (!indexAt(e->position().toPoint()).isValid()) {
        pressOutside_ = true;
        setFocus(Qt::MouseFocusReason);
        e->accept();
        return;
    }
    // A click that only brings the focus to the grid does not open the editor (the focus arrives
    // just before the press).
    const bool focusedByThisClick = focusedByMouse_;
    focusedByMouse_ = false;
    pressOnCurrent_ = !focusedByThisClick && e->button() == Qt::LeftButton && e->modifiers() == Qt::NoModifier &&
                       indexAt(e->position().toPoint()) == currentIndex();
    QTableView::mousePressEvent(e);
    if (moveRefused_) {
        moveRefused_ = false;
        restoreSelection();
        return;
    }
    if (e->button() == Qt::LeftButton && e->modifiers() == Qt::NoModifier &&
        activeOptions_.testFlag(goRangeSelect) && indexAt(e->position().toPoint()).isValid())
        dragAnchor_ = currentIndex();
}

void TStrColGrid::mouseMoveEvent(QMouseEvent *e)
{
    // Dragging selects from the pressed cell to the cell under the mouse; the pressed cell stays
    // the current cell, so the move events do not run for every row passed.
    if (pressOutside_) {
        e->accept();
        return;
    }
    if (dragAnchor_.isValid() && (e->buttons() & Qt::LeftButton) && state() != EditingState) {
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
            toRow = model_->rowCount() - 1;
        if (toCol < 0)
            toCol = model_->columnCount() - 1;
        const QModelIndex to = model_->index(toRow, toCol);
        if (to.isValid()) {
            QItemSelectionModel::SelectionFlags flags = QItemSelectionModel::ClearAndSelect;
            if (activeOptions_.testFlag(goRowSelect))
                flags |= QItemSelectionModel::Rows;
            const QModelIndex a = dragAnchor_;
            const QModelIndex tl = model_->index(std::min(a.row(), to.row()), std::min(a.column(), to.column()));
            const QModelIndex br = model_->index(std::max(a.row(), to.row()), std::max(a.column(), to.column()));
            selectionModel()->select(QItemSelection(tl, br), flags);
            dragSelected_ = true;
        }
        e->accept();
        return;
    }
    QTableView::mouseMoveEvent(e);
}

void TStrColGrid::mouseReleaseEvent(QMouseEvent *e)
{
    dragAnchor_ = QPersistentModelIndex();
    if (pressOutside_) {
        pressOutside_ = false;
        e->accept();
        return;
    }
    // A press on a cell that was already selected makes the view select on release instead;
    // after a drag that would throw the dragged range away.
    const bool dragged = dragSelected_;
    dragSelected_ = false;
    const QItemSelection dragRange = selectionModel()->selection();
    QTableView::mouseReleaseEvent(e);
    if (dragged && selectionModel()->selection() != dragRange)
        selectionModel()->select(dragRange, QItemSelectionModel::ClearAndSelect);
    const bool onCurrent = pressOnCurrent_;
    pressOnCurrent_ = false;
    if (onCurrent && !dragged && e->button() == Qt::LeftButton && canEditInPlace() && state() != EditingState &&
        indexAt(e->position().toPoint()) == currentIndex())
        edit(currentIndex());
}

void TStrColGrid::showEditorIfAlways()
{
    if (!activeOptions_.testFlag(goAlwaysShowEditor) || !canEditInPlace())
        return;
    // Later, when the view has finished its own work for the move (it closes the old editor).
    QTimer::singleShot(0, this, [this] {
        if (hasFocus() && state() != EditingState && canEditInPlace() &&
            activeOptions_.testFlag(goAlwaysShowEditor) && currentIndex().isValid())
            edit(currentIndex());
    });
}

QModelIndex TStrColGrid::moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers)
{
    // A row-selecting list shows no current column: Left and Right scroll its columns instead of
    // moving an invisible column, and Home and End go to the first and last row.
    if (activeOptions_.testFlag(goRowSelect) && currentIndex().isValid()) {
        const QModelIndex cur = currentIndex();
        switch (action) {
        case MoveLeft:
        case MoveRight:
            horizontalScrollBar()->triggerAction(action == MoveLeft ? QAbstractSlider::SliderSingleStepSub
                                                                    : QAbstractSlider::SliderSingleStepAdd);
            return cur;
        case MoveHome:
            return model_->index(0, cur.column());
        case MoveEnd:
            return model_->index(model_->rowCount() - 1, cur.column());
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
    if (activeOptions_.testFlag(goRowSelect)) {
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
        !activeOptions_.testFlag(goTabs)) {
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
    focusedByMouse_ = false;
    moveRefused_ = false;
    QTableView::keyPressEvent(e);
    // Left and Right scrolled a row list (moveCursor); the view calls that no move and would pass
    // the key on to the window.
    if (activeOptions_.testFlag(goRowSelect) && (e->key() == Qt::Key_Left || e->key() == Qt::Key_Right))
        e->accept();
    if (moveRefused_) {
        // Shift+arrow selects before it asks to move; a refused move keeps the old selection.
        moveRefused_ = false;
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
        if (edit(currentIndex(), QAbstractItemView::AnyKeyPressed, nullptr) && inplaceEditor_) {
            QCoreApplication::sendEvent(inplaceEditor_, e);
            return;
        }
    }
    QTableView::inputMethodEvent(e);
}

void TStrColGrid::focusInEvent(QFocusEvent *e)
{
    // Returning from the own in-place editor is not a focus brought by a click.
    focusedByMouse_ = e->reason() == Qt::MouseFocusReason;
    QTableView::focusInEvent(e);
    try {
        applyCellParam(curCol_, curRow_);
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
