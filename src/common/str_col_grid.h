#pragma once
// TStrColGrid: the string grid of the detail lists and summaries. It paints every cell itself and
// lets the program give single cells (or rectangular ranges of cells) their own drawing parameters:
// alignment, font colour, background, an extra brush fill, a font from the grid's font list.
//
// Indexes are those of a classic string grid: row 0 is the one fixed title row (shown as the
// horizontal header of the view), data rows start at 1; columns start at 0 and none is fixed.
// rowCount() and colCount() count the title row. Texts may also be stored in cells beyond the last
// column (a window keeps a hidden value there); they are kept but never shown.

#include "common/str_col_grid_params.h"

#include <QHeaderView>
#include <QPersistentModelIndex>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QVector>

#include <exception>
#include <functional>

struct TextTable;

class TStrColGridModel;
class TStrColGridDelegate;
class TStrColGridHeader;

class TStrColGrid : public QTableView {
    Q_OBJECT
public:
    explicit TStrColGrid(QWidget *parent = nullptr);
    ~TStrColGrid() override;

    // ---- size and texts
    static constexpr int fixedRows = 1;
    int colCount() const { return colCount_; }
    void setColCount(int n);  // at least 1
    int rowCount() const { return rowCount_; }
    void setRowCount(int n);  // title row included; at least 2 (the title and one data row)
    // Text of a cell; row 0 is the title row. Cells outside the grid read as empty (except texts
    // stored beyond the last column).
    QString cell(int col, int row) const;
    void setCell(int col, int row, const QString &text);
    // All stored texts of a row (may be longer than colCount()), and replacing them.
    QStringList rowTexts(int row) const;
    void setRowTexts(int row, const QStringList &texts);

    // ---- bulk fills: many rows at once, for lists of thousands of rows. The view hears of the
    // change once (rows added, then one changed range), never cell by cell, and the current cell
    // does not move: set it once afterwards.
    // Replaces the stored texts of rows firstRow, firstRow+1, ... with `rows` (each list whole,
    // as setRowTexts does); the grid grows to hold them and never shrinks. firstRow >= 1.
    void setRows(int firstRow, QVector<QStringList> rows);
    // Shows a whole table: its titles in row 0 and its rows from row 1, with one empty data row
    // when it has none. Column and row counts become the table's; texts of rows beyond it go.
    // The grid's cell parameters are replaced too: columns the table aligns right or centred get
    // one range parameter each over their data rows (set per-cell looks after this call).
    void setTable(const TextTable &table);

    // ---- current cell and selection
    int col() const { return curCol_; }
    int row() const { return curRow_; }
    // Moves the current cell (and collapses the selection to it). Runs the move events; a handler's
    // exception refuses the move and is rethrown to the caller.
    void setCurrentCell(int col, int row);
    void setCol(int col) { setCurrentCell(col, curRow_); }
    void setRow(int row) { setCurrentCell(curCol_, row); }
    // Selected rectangle in grid indexes: left/top/right/bottom = first/last col and row (inclusive).
    QRect selection() const;
    // Selects a rectangle (clamped to the data cells); the current cell stays.
    void setSelection(const QRect &r);

    // ---- geometry
    int colWidth(int col) const;
    void setColWidth(int col, int w);
    int rowHeight(int row) const;  // row 0 = the title row
    void setRowHeight(int row, int h);
    void setDefaultRowHeight(int h);  // all rows, title row included

    // ---- options
    TGridOptions options() const { return ownOptions_; }
    void setOptions(TGridOptions o);
    bool rowSelect() const { return ownOptions_.testFlag(goRowSelect); }
    void setRowSelect(bool on);
    bool editing() const { return ownOptions_.testFlag(goEditing); }
    void setEditing(bool on);
    // Whether cells open an in-place editor now: editing is on and whole rows are not selected
    // (a row-selecting list shows no current column, so it is never edited in place).
    bool canEditInPlace() const
    {
        return activeOptions_.testFlag(goEditing) && !activeOptions_.testFlag(goRowSelect);
    }

    // ---- look of cells without parameters
    TAlignment alignment() const { return alignment_; }
    void setAlignment(TAlignment a) { alignment_ = a; viewport()->update(); }
    TAlignment fixedAlignment() const { return fixedAlignment_; }
    void setFixedAlignment(TAlignment a) { fixedAlignment_ = a; updateTitle(); }
    TTextLayout layout() const { return layout_; }
    void setLayout(TTextLayout l) { layout_ = l; viewport()->update(); }
    TTextLayout fixedLayout() const { return fixedLayout_; }
    void setFixedLayout(TTextLayout l) { fixedLayout_ = l; updateTitle(); }
    QColor color() const { return color_; }  // background of data cells ("the grid's colour")
    void setColor(const QColor &c) { color_ = c; viewport()->update(); }
    QColor fixedColor() const { return fixedColor_; }  // background of the title row
    QColor fontColor() const { return fontColor_; }  // colour of the grid's font
    void setFontColor(const QColor &c) { fontColor_ = c; viewport()->update(); }
    bool focusDraw() const { return focusDraw_; }
    void setFocusDraw(bool on) { focusDraw_ = on; viewport()->update(); }
    QColor focusCellColor() const { return focusCellColor_; }
    void setFocusCellColor(const QColor &c) { focusCellColor_ = c; viewport()->update(); }
    QColor focusCellFontColor() const { return focusCellFontColor_; }
    void setFocusCellFontColor(const QColor &c) { focusCellFontColor_ = c; viewport()->update(); }
    bool focusCellFontColorEnabled() const { return focusCellFontColorEnabled_; }
    void setFocusCellFontColorEnabled(bool on) { focusCellFontColorEnabled_ = on; viewport()->update(); }
    TImeMode imeMode() const { return imeMode_; }
    void setImeMode(TImeMode m);
    // When on, cells are painted as in a plain string grid and all parameters are ignored.
    bool defaultDrawing() const { return defaultDrawing_; }
    void setDefaultDrawing(bool on) { defaultDrawing_ = on; viewport()->update(); }
    // Painting is always double-buffered here; the flag is kept for completeness.
    bool doubleBuffered() const { return true; }

    // ---- parameter collections
    TSCGCellParams CellParams;
    TSCGCellFonts Fonts;
    int FontCount() const { return Fonts.Count(); }
    // True between a change of the current cell and the next paint.
    bool CurrentCellMoved() const { return currentCellMoved_; }
    // The open in-place editor, or nullptr.
    QWidget *InplaceEditor() const { return inplaceEditor_; }

    // ---- per-cell operations. All check the position first: GridError "ｾﾙ位置がｸﾞﾘｯﾄﾞの範囲を超えました。"
    // for a negative index, a column above colCount() or a row above rowCount(). A set finds the
    // cell's parameter (the item added last wins) or appends one for exactly that cell; a get never
    // creates one and reports the grid's value for a cell without parameter.
    TAlignment GetCellAlignments(int col, int row) const;
    void SetCellAlignments(int col, int row, TAlignment a);
    QColor GetCellFontColors(int col, int row) const;
    void SetCellFontColors(int col, int row, const QColor &c);
    int GetCellFontWidths(int col, int row) const;
    void SetCellFontWidths(int col, int row, int w);
    QColor GetCellColors(int col, int row) const;
    void SetCellColors(int col, int row, const QColor &c);  // also turns CellColorEnabled on
    bool GetCellBrushEnabled(int col, int row) const;
    void SetCellBrushEnabled(int col, int row, bool on);
    Qt::BrushStyle GetCellBrushStyles(int col, int row) const;
    void SetCellBrushStyles(int col, int row, Qt::BrushStyle s);
    QColor GetCellBrushColors(int col, int row) const;
    void SetCellBrushColors(int col, int row, const QColor &c);
    // Index into Fonts of the cell's font, -1 for the grid's font (also for a cell without parameter).
    int GetCellFonts(int col, int row) const;
    // GridError "ｲﾝﾃﾞｯｸｽが範囲を超えました。" for an index below -1 or beyond the last font.
    void SetCellFonts(int col, int row, int fontIndex);
    // Line n (from 0) of a cell's text; lines are separated by line breaks. Setting a line beyond
    // the last pads with empty lines.
    QString GetPropertyCellLines(int col, int row, int line) const;
    void SetPropertyCellLines(int col, int row, int line, const QString &text);
    TCellDrawParams GetCellParams(int col, int row) const;
    void SetCellParams(const TCellDrawParams &p);
    // What a cell without parameter uses (Col and Row 0).
    TCellDrawParams GetDefaultCellParams() const;
    // Empties CellParams and Fonts.
    void ClearAllCellParams();
    // Parameters follow their rows when rows are inserted or deleted (insRows, DelRows): rows from
    // `at` on move down by `count`, a range that holds row `at` grows.
    void insertParamRows(int at, int count);
    // Rows first..last are gone: their single-cell parameters go, those below move up, a range
    // over them shrinks (and goes when nothing of it is left).
    void removeParamRows(int first, int last);
    // Removes the single-cell parameters of rows first..last (ranges stay): those cells look as
    // the grid and its ranges make them again. One pass, however many parameters there are.
    void clearCellParamsOfRows(int first, int last);
    // Adds a font entry holding a copy of `font`; returns its index.
    int AddFont(const QFont &font);
    // GridError "ｲﾝﾃﾞｯｸｽが範囲を超えました。" outside the list; GridError (general)
    // "使用中のﾌｫﾝﾄを削除しようとしました。" while a parameter uses the font.
    void DeleteFont(int index);
    void InvalidateCell(int col, int row);

    // ---- painting pieces (public for handlers that draw)
    // Fills a cell's background as selected.
    void FillCell(QPainter &p, const QRect &rect) const;
    // The raised frame of a title cell.
    void DrawFixedFrame(QPainter &p, const QRect &rect) const;
    // The font a parameter selects (the grid's font when it names none). GridError (general)
    // "CellParams で指定されたフォント名が Fonts に登録されていません" for an unknown name.
    QFont fontOf(const TSCGCellParam *param) const;

    // ---- grid events (handlers may throw to refuse a move; see also the signals below)
    TSCGCellChangedEvent OnCellChanged;
    TSCGLineChangedEvent OnColChanged;
    TSCGLineChangedEvent OnRowChanged;
    TSCGOutCellTextEvent OnOutCellText;
    TSCGDrawTextOneLineEvent OnDrawTextOneLine;
    TSCGDrawCellEvent OnDrawCell;
    TSCGGridEvent BeforeDraw;

signals:
    // Emitted after the current cell has moved (col() and row() give the new cell).
    void currentCellChanged(int oldCol, int oldRow, int newCol, int newRow);
    void currentRowChanged(int oldRow, int newRow);
    // A move asked by mouse or keyboard was refused by a handler's exception; `text` is its message.
    void moveRefused(const QString &text);
    // The user finished editing a cell in place.
    void cellEdited(int col, int row);

protected:
    void paintEvent(QPaintEvent *e) override;
    void mousePressEvent(QMouseEvent *e) override;
    void mouseMoveEvent(QMouseEvent *e) override;
    void mouseReleaseEvent(QMouseEvent *e) override;
    void keyPressEvent(QKeyEvent *e) override;
    void keyboardSearch(const QString &search) override;
    void inputMethodEvent(QInputMethodEvent *e) override;
    QModelIndex moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers) override;
public:
    void scrollTo(const QModelIndex &index, ScrollHint hint = EnsureVisible) override;
protected:
    void focusInEvent(QFocusEvent *e) override;
    void focusOutEvent(QFocusEvent *e) override;
    void closeEditor(QWidget *editor, QAbstractItemDelegate::EndEditHint hint) override;

private:
    friend class TStrColGridModel;
    friend class TStrColGridDelegate;
    friend class TStrColGridHeader;
    friend class TStrColGridSelectionModel;
    friend class TSCGCellParam;
    friend class TSCGCellFont;

    void checkPos(int col, int row) const;
    // Paints cell (col, row) into `rect` (the cell without its grid lines).
    void paintCell(QPainter &p, const QRect &rect, int col, int row);
    void updateTitle();
    // Checks the position, finds or appends the cell's parameter and lets `set` change it; a
    // parameter appended for a change that fails is taken away again.
    void setParam(int col, int row, const std::function<void(TSCGCellParam &)> &set);
    void applyOptions(TGridOptions o);
    void applyCellParam(int col, int row);
    // Runs the move events for a move to (col,row); false (and the error kept) when refused.
    bool beforeMove(int col, int row);
    void afterMove(int oldCol, int oldRow);
    void syncCurrentToView();
    // With goAlwaysShowEditor, opens the current cell's editor once the event loop is back.
    void showEditorIfAlways();
    // Moves the current cell without asking the handlers (the grid shrank under it).
    void forceCurrent(int col, int row);
    int lineW() const;  // width of the vertical grid line after each data cell (0 or 1)
    int lineH() const;  // height of the horizontal grid line below each data row
    int fixedLineH() const;
    void relayoutSections(TGridOptions oldOptions);
    void restoreSelection();
    QString shownText(const TSCGCellParam *param, int col, int row) const;
    bool isFocusedForDrawing() const;
    void drawFocusOutline(QImage &img, bool left, bool right) const;
    QModelIndex indexOf(int col, int row) const;

    TStrColGridModel *model_;
    TStrColGridHeader *header_;
    TStrColGridDelegate *delegate_;
    std::vector<QStringList> cells_;  // cells_[row][col]
    int colCount_ = 5;
    int rowCount_ = 5;
    int curCol_ = 0;
    int curRow_ = 1;
    int defaultColWidth_ = 64;
    int defaultRowHeight_ = 24;
    TGridOptions ownOptions_;
    TGridOptions activeOptions_;
    TAlignment alignment_ = taLeftJustify;
    TAlignment fixedAlignment_ = taLeftJustify;
    TTextLayout layout_ = tlTop;
    TTextLayout fixedLayout_ = tlTop;
    QColor color_, fixedColor_, fontColor_;
    bool focusDraw_ = true;
    QColor focusCellColor_, focusCellFontColor_;
    bool focusCellFontColorEnabled_ = false;
    TImeMode imeMode_ = imDontCare;
    bool defaultDrawing_ = false;
    bool currentCellMoved_ = false;
    int titleHeight_ = 24;
    bool syncing_ = false;       // the view follows the grid's own current cell; no events
    bool moving_ = false;        // inside a move the grid itself started
    bool moveRefused_ = false;   // the last asked move was refused
    std::exception_ptr moveError_;
    QPersistentModelIndex dragAnchor_;  // cell where a range drag started; it stays current
    bool pressOutside_ = false;         // the mouse was pressed outside the cells
    bool dragSelected_ = false;         // the current press has selected a range by dragging
    bool pressOnCurrent_ = false;       // the current press hit the cell that was current already
    bool focusedByMouse_ = false;       // the focus came by a mouse press not yet handled
    QPointer<QWidget> inplaceEditor_;
};
