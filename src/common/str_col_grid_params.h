#pragma once
// The drawing parameters of TStrColGrid's cells and what they are made of: the option and
// placement enums, the grid's error, its event types, the CellParams and Fonts collections and
// the record that reads or writes a cell's parameters in one go.

#include <QBrush>
#include <QColor>
#include <QFlags>
#include <QFont>
#include <QRect>
#include <QString>

#include <functional>
#include <memory>
#include <stdexcept>
#include <vector>

class QPainter;
class TStrColGrid;

// Horizontal placement of a cell's text.
enum TAlignment { taLeftJustify, taRightJustify, taCenter };
// Vertical placement of a cell's text.
enum TTextLayout { tlTop, tlCenter, tlBottom };
// How a parameter's caption and the cell text make the shown text.
enum TCaptionType {
    ctCaption,   // the caption, or the cell text when the caption is empty
    ctCellText,  // the cell text, or the caption when the text is empty
    ctHeader,    // caption then cell text
    ctFooter,    // cell text then caption
    ctTop,    // caption, line break, cell text (and one more line break when the current row's cell of this column
              // is empty)
    ctBottom  // cell text, line break, caption
};
// Input method wish of the grid, its in-place editor or a cell. Only "off" matters on this platform:
// imDisable and imClose switch the input method off, everything else leaves it on.
enum TImeMode { imDisable, imClose, imOpen, imDontCare, imSAlpha, imAlpha, imHira, imSKata, imKata };

// The grid's option set.
enum TGridOption {
    goFixedVertLine = 0x0001,      // vertical lines between title cells
    goFixedHorzLine = 0x0002,      // horizontal lines below title cells
    goVertLine = 0x0004,           // vertical lines between data cells
    goHorzLine = 0x0008,           // horizontal lines between data rows (and between bands of a cell)
    goRangeSelect = 0x0010,        // a rectangle of cells (rows in row selection) can be selected
    goDrawFocusSelected = 0x0020,  // the current cell is painted in the selection colour as well
    goColSizing = 0x0040,          // the user may resize columns
    goEditing = 0x0080,            // cells can be edited in place
    goTabs = 0x0100,               // Tab moves between cells
    goRowSelect = 0x0200,          // whole rows are selected
    goAlwaysShowEditor = 0x0400    // the in-place editor opens as soon as a cell becomes current
};
Q_DECLARE_FLAGS(TGridOptions, TGridOption)
Q_DECLARE_OPERATORS_FOR_FLAGS(TGridOptions)

// Error of the grid and its collections. The text is the message shown to the user.
class GridError : public std::runtime_error {
public:
    enum Kind { Range, General };
    explicit GridError(const QString &text, Kind kind = Range);
    const QString &text() const { return m_text; }
    Kind kind() const { return m_kind; }

private:
    QString m_text;
    Kind m_kind;
};

// Event handler types. Handlers may throw to refuse a move of the current cell.
using TSCGMoveEvent = std::function<void(TStrColGrid &grid, int oldCol, int oldRow, int newCol, int newRow)>;
// May change the text and the painter's font and pen; with resetCanvas set the grid puts its own
// font and text colour back before drawing.
using TSCGOutCellTextEvent =
    std::function<void(TStrColGrid &grid, QPainter &painter, int col, int row, QString &text, bool &resetCanvas)>;
using TSCGDrawTextOneLineEvent = std::function<void(TStrColGrid &grid, int col, int row, int line, QString &text,
                                                    TAlignment &alignment, TTextLayout &layout, bool &separator)>;
using TSCGDrawCellEvent =
    std::function<void(TStrColGrid &grid, QPainter &painter, int col, int row, const QRect &rect)>;
using TSCGGridEvent = std::function<void(TStrColGrid &grid)>;
using TSCGCellChangedEvent =
    std::function<void(TStrColGrid &grid, int oldCol, int oldRow, int newCol, int newRow)>;
using TSCGLineChangedEvent = std::function<void(TStrColGrid &grid, int oldIndex, int newIndex)>;

// One item of CellParams: the drawing parameters of a cell or of a range of cells.
class TSCGCellParam {
public:
    explicit TSCGCellParam(TStrColGrid *grid, const QString &name);

    // "name (col,row)-(colMax,rowMax)", each number three wide.
    QString displayName() const;

    const QString &name() const { return m_name; }
    void setName(const QString &name) { m_name = name; }
    int col() const { return m_col; }
    void setCol(int v);  // GridError "<display name>.Col の値が 0 を下まわりました" / "範囲が不正です"
    int row() const { return m_row; }
    void setRow(int v);  // GridError "<display name>.Row の値が 0 を下まわりました" / "範囲が不正です"
    int colMax() const { return m_colMax; }
    void setColMax(int v);  // GridError "範囲が不正です" when the range is enabled and colMax < col
    int rowMax() const { return m_rowMax; }
    void setRowMax(int v);
    bool rangeEnabled() const { return m_rangeEnabled; }
    void setRangeEnabled(bool on);  // GridError "範囲が不正です" when colMax < col or rowMax < row
    // Whether the item applies to (col, row).
    bool covers(int col, int row) const;

    TAlignment alignment() const { return m_alignment; }
    void setAlignment(TAlignment a) { m_alignment = a; }
    TTextLayout layout() const { return m_layout; }
    void setLayout(TTextLayout l) { m_layout = l; }
    const QString &caption() const { return m_caption; }
    void setCaption(const QString &c) { m_caption = c; }
    TCaptionType captionType() const { return m_captionType; }
    void setCaptionType(TCaptionType t) { m_captionType = t; }
    QColor cellColor() const { return m_cellColor; }
    void setCellColor(const QColor &c) { m_cellColor = c; }
    bool cellColorEnabled() const { return m_cellColorEnabled; }
    void setCellColorEnabled(bool on) { m_cellColorEnabled = on; }
    QColor fontColor() const { return m_fontColor; }
    void setFontColor(const QColor &c) { m_fontColor = c; }
    bool fontColorEnabled() const { return m_fontColorEnabled; }
    void setFontColorEnabled(bool on) { m_fontColorEnabled = on; }
    // Name of an entry of the grid's Fonts; empty = the grid's font. A name that is not in Fonts
    // leaves the field empty.
    const QString &fontName() const { return m_fontName; }
    void setFontName(const QString &name);
    int fontWidth() const { return m_fontWidth; }
    void setFontWidth(int w);  // GridError "<display name>.FontWidth の値が範囲を超えました" when negative
    const QBrush &brush() const { return m_brush; }
    void setBrush(const QBrush &b) { m_brush = b; }
    bool brushEnabled() const { return m_brushEnabled; }
    void setBrushEnabled(bool on) { m_brushEnabled = on; }
    TImeMode imeMode() const { return m_imeMode; }
    void setImeMode(TImeMode m) { m_imeMode = m; }
    bool imeModeEnabled() const { return m_imeModeEnabled; }
    void setImeModeEnabled(bool on) { m_imeModeEnabled = on; }
    TGridOptions options() const { return m_options; }
    void setOptions(TGridOptions o) { m_options = o; }
    bool optionsEnabled() const { return m_optionsEnabled; }
    void setOptionsEnabled(bool on) { m_optionsEnabled = on; }
    int tag() const { return m_tag; }
    void setTag(int t) { m_tag = t; }

    // Events of this cell or range (the grid passes itself and the old and new position).
    TSCGMoveEvent OnEnterCell, OnExitCell, OnEnterCol, OnExitCol, OnEnterRow, OnExitRow;
    TSCGOutCellTextEvent OnOutCellText;
    TSCGDrawTextOneLineEvent OnDrawTextOneLine;
    TSCGDrawCellEvent OnDrawCell;

private:
    friend class TStrColGrid;
    friend class TSCGCellFont;
    void checkRange(int col, int row, int colMax, int rowMax) const;

    TStrColGrid *m_grid;
    QString m_name;
    int m_col = 0, m_row = 0, m_colMax = 0, m_rowMax = 0;
    bool m_rangeEnabled = false;
    TAlignment m_alignment = taLeftJustify;
    TTextLayout m_layout = tlTop;
    QString m_caption;
    TCaptionType m_captionType = ctCellText;
    QColor m_cellColor;
    bool m_cellColorEnabled = false;
    QColor m_fontColor;
    bool m_fontColorEnabled = false;
    QString m_fontName;
    int m_fontWidth = 1;
    QBrush m_brush{Qt::white, Qt::SolidPattern};
    bool m_brushEnabled = false;
    TImeMode m_imeMode = imDontCare;
    bool m_imeModeEnabled = false;
    TGridOptions m_options;
    bool m_optionsEnabled = false;
    int m_tag = 0;
};

// The grid's CellParams collection. Items are owned by the collection.
class TSCGCellParams {
public:
    explicit TSCGCellParams(TStrColGrid *grid) : m_grid(grid) {}
    // Appends a new item named "パラメータ<n>" (n = items before it).
    TSCGCellParam *Add();
    int Count() const { return int(m_items.size()); }
    TSCGCellParam *Items(int index) const;  // GridError "ｲﾝﾃﾞｯｸｽが範囲を超えました。" outside the list
    void Delete(int index);
    void Clear();
    // First item with this name; GridError "<name> はセルパラメータの中にありません" when none.
    TSCGCellParam *ItemByName(const QString &name) const;
    // The item that decides the cell (walk from the last item; ranges included);
    // GridError "列 %d, 行%d にはセルパラメータがありません" when none.
    TSCGCellParam *ItemByPos(int col, int row) const;
    // The same without error: nullptr when no item covers the cell.
    TSCGCellParam *find(int col, int row) const;
    // Removes every item `drop` says yes to, keeping the order of the rest.
    void removeIf(const std::function<bool(const TSCGCellParam &)> &drop);
    // Every item in order (for changes that walk them all).
    void forEach(const std::function<void(TSCGCellParam &)> &visit);

private:
    TStrColGrid *m_grid;
    std::vector<std::unique_ptr<TSCGCellParam>> m_items;
};

// One item of Fonts: a named font that parameters refer to by name.
class TSCGCellFont {
public:
    TSCGCellFont(TStrColGrid *grid, const QString &name, const QFont &font);
    // "name( family, size )".
    QString displayName() const;
    const QString &name() const { return m_name; }
    // Renames the entry and every parameter that refers to it. GridError (general) "フォント名は空にできません"
    // for an empty name, "このフォント名はすでに使用されています" for a name another entry has.
    void setName(const QString &name);
    const QFont &font() const { return m_font; }
    void setFont(const QFont &f) { m_font = f; }

private:
    TStrColGrid *m_grid;
    QString m_name;
    QFont m_font;
};

// The grid's Fonts collection.
class TSCGCellFonts {
public:
    explicit TSCGCellFonts(TStrColGrid *grid) : m_grid(grid) {}
    // Appends an entry holding a copy of the grid's font, named "フォント<n>" (n = items before it;
    // counted further up when that name is taken, so names stay unique).
    TSCGCellFont *Add();
    int Count() const { return int(m_items.size()); }
    TSCGCellFont *Items(int index) const;  // GridError "ｲﾝﾃﾞｯｸｽが範囲を超えました。" outside the list
    int IndexOfName(const QString &name) const;  // -1 when none
    void Delete(int index);
    void Clear();

private:
    TStrColGrid *m_grid;
    std::vector<std::unique_ptr<TSCGCellFont>> m_items;
};

// A cell's parameters read or written in one go.
struct TCellDrawParams {
    int Col = 0;
    int Row = 0;
    TAlignment Alignment = taLeftJustify;
    QColor FontColor;
    int FontWidth = 1;
    QColor BackColor;
    bool BrushEnabled = false;
    Qt::BrushStyle BrushStyle = Qt::SolidPattern;
    QColor BrushColor;
    int FontIndex = -1;  // index into Fonts, -1 = the grid's font
};
