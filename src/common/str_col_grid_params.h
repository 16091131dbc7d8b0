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
    const QString &text() const { return text_; }
    Kind kind() const { return kind_; }

private:
    QString text_;
    Kind kind_;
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

    const QString &name() const { return name_; }
    void setName(const QString &name) { name_ = name; }
    int col() const { return col_; }
    void setCol(int v);  // GridError "<display name>.Col の値が 0 を下まわりました" / "範囲が不正です"
    int row() const { return row_; }
    void setRow(int v);  // GridError "<display name>.Row の値が 0 を下まわりました" / "範囲が不正です"
    int colMax() const { return colMax_; }
    void setColMax(int v);  // GridError "範囲が不正です" when the range is enabled and colMax < col
    int rowMax() const { return rowMax_; }
    void setRowMax(int v);
    bool rangeEnabled() const { return rangeEnabled_; }
    void setRangeEnabled(bool on);  // GridError "範囲が不正です" when colMax < col or rowMax < row
    // Whether the item applies to (col, row).
    bool covers(int col, int row) const;

    TAlignment alignment() const { return alignment_; }
    void setAlignment(TAlignment a) { alignment_ = a; }
    TTextLayout layout() const { return layout_; }
    void setLayout(TTextLayout l) { layout_ = l; }
    const QString &caption() const { return caption_; }
    void setCaption(const QString &c) { caption_ = c; }
    TCaptionType captionType() const { return captionType_; }
    void setCaptionType(TCaptionType t) { captionType_ = t; }
    QColor cellColor() const { return cellColor_; }
    void setCellColor(const QColor &c) { cellColor_ = c; }
    bool cellColorEnabled() const { return cellColorEnabled_; }
    void setCellColorEnabled(bool on) { cellColorEnabled_ = on; }
    QColor fontColor() const { return fontColor_; }
    void setFontColor(const QColor &c) { fontColor_ = c; }
    bool fontColorEnabled() const { return fontColorEnabled_; }
    void setFontColorEnabled(bool on) { fontColorEnabled_ = on; }
    // Name of an entry of the grid's Fonts; empty = the grid's font. A name that is not in Fonts
    // leaves the field empty.
    const QString &fontName() const { return fontName_; }
    void setFontName(const QString &name);
    int fontWidth() const { return fontWidth_; }
    void setFontWidth(int w);  // GridError "<display name>.FontWidth の値が範囲を超えました" when negative
    const QBrush &brush() const { return brush_; }
    void setBrush(const QBrush &b) { brush_ = b; }
    bool brushEnabled() const { return brushEnabled_; }
    void setBrushEnabled(bool on) { brushEnabled_ = on; }
    TImeMode imeMode() const { return imeMode_; }
    void setImeMode(TImeMode m) { imeMode_ = m; }
    bool imeModeEnabled() const { return imeModeEnabled_; }
    void setImeModeEnabled(bool on) { imeModeEnabled_ = on; }
    TGridOptions options() const { return options_; }
    void setOptions(TGridOptions o) { options_ = o; }
    bool optionsEnabled() const { return optionsEnabled_; }
    void setOptionsEnabled(bool on) { optionsEnabled_ = on; }
    int tag() const { return tag_; }
    void setTag(int t) { tag_ = t; }

    // Events of this cell or range (the grid passes itself and the old and new position).
    TSCGMoveEvent OnEnterCell, OnExitCell, OnEnterCol, OnExitCol, OnEnterRow, OnExitRow;
    TSCGOutCellTextEvent OnOutCellText;
    TSCGDrawTextOneLineEvent OnDrawTextOneLine;
    TSCGDrawCellEvent OnDrawCell;

private:
    friend class TStrColGrid;
    friend class TSCGCellFont;
    void checkRange(int col, int row, int colMax, int rowMax) const;

    TStrColGrid *grid_;
    QString name_;
    int col_ = 0, row_ = 0, colMax_ = 0, rowMax_ = 0;
    bool rangeEnabled_ = false;
    TAlignment alignment_ = taLeftJustify;
    TTextLayout layout_ = tlTop;
    QString caption_;
    TCaptionType captionType_ = ctCellText;
    QColor cellColor_;
    bool cellColorEnabled_ = false;
    QColor fontColor_;
    bool fontColorEnabled_ = false;
    QString fontName_;
    int fontWidth_ = 1;
    QBrush brush_{Qt::white, Qt::SolidPattern};
    bool brushEnabled_ = false;
    TImeMode imeMode_ = imDontCare;
    bool imeModeEnabled_ = false;
    TGridOptions options_;
    bool optionsEnabled_ = false;
    int tag_ = 0;
};

// The grid's CellParams collection. Items are owned by the collection.
class TSCGCellParams {
public:
    explicit TSCGCellParams(TStrColGrid *grid) : grid_(grid) {}
    // Appends a new item named "パラメータ<n>" (n = items before it).
    TSCGCellParam *Add();
    int Count() const { return int(items_.size()); }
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
    TStrColGrid *grid_;
    std::vector<std::unique_ptr<TSCGCellParam>> items_;
};

// One item of Fonts: a named font that parameters refer to by name.
class TSCGCellFont {
public:
    TSCGCellFont(TStrColGrid *grid, const QString &name, const QFont &font);
    // "name( family, size )".
    QString displayName() const;
    const QString &name() const { return name_; }
    // Renames the entry and every parameter that refers to it. GridError (general) "フォント名は空にできません"
    // for an empty name, "このフォント名はすでに使用されています" for a name another entry has.
    void setName(const QString &name);
    const QFont &font() const { return font_; }
    void setFont(const QFont &f) { font_ = f; }

private:
    TStrColGrid *grid_;
    QString name_;
    QFont font_;
};

// The grid's Fonts collection.
class TSCGCellFonts {
public:
    explicit TSCGCellFonts(TStrColGrid *grid) : grid_(grid) {}
    // Appends an entry holding a copy of the grid's font, named "フォント<n>" (n = items before it;
    // counted further up when that name is taken, so names stay unique).
    TSCGCellFont *Add();
    int Count() const { return int(items_.size()); }
    TSCGCellFont *Items(int index) const;  // GridError "ｲﾝﾃﾞｯｸｽが範囲を超えました。" outside the list
    int IndexOfName(const QString &name) const;  // -1 when none
    void Delete(int index);
    void Clear();

private:
    TStrColGrid *grid_;
    std::vector<std::unique_ptr<TSCGCellFont>> items_;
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
