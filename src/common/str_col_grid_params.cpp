// The grid's error, its cell parameters and named fonts.

#include "common/str_col_grid_params.h"

#include "common/str_col_grid_parts.h"

#include <algorithm>

using namespace str_col_grid;

// Keeps the message twice, as a UTF-8 string for what() and as the original QString, together with
// its kind.
GridError::GridError(const QString &text, Kind kind)
    : std::runtime_error(text.toStdString()), text_(text), kind_(kind)
{
}

// ---------------------------------------------------------------------------------------------
// TSCGCellParam

TSCGCellParam::TSCGCellParam(TStrColGrid *grid, const QString &name)
    : grid_(grid),
      name_(name),
      cellColor_(grid->palette().color(QPalette::Base)),
      fontColor_(grid->palette().color(QPalette::Text)),
      options_(grid->options())
{
}

QString TSCGCellParam::displayName() const
{
    // The name followed by both corners, each number padded to three places. This forms the start
    // of the column, row and width error texts.
    return QString::asprintf("%s (%3d,%3d)-(%3d,%3d)", name_.toUtf8().constData(), col_, row_, colMax_,
                             rowMax_);
}

void TSCGCellParam::checkRange(int col, int row, int colMax, int rowMax) const
{
    // A range must not end to the left of or above where it starts. Equal values make a one-cell
    // range.
    if (colMax < col || rowMax < row)
        throw GridError(QString::fromUtf8(kRangeError));
}

void TSCGCellParam::setCol(int v)
{
    if (v < 0)
        throw GridError(displayName() + QStringLiteral(".Col の値が 0 を下まわりました"));
    // Range rules apply only while the range is enabled. A single-cell parameter may hold any
    // colMax_ and rowMax_.
    if (rangeEnabled_)
        checkRange(v, row_, colMax_, rowMax_);
    col_ = v;
}

void TSCGCellParam::setRow(int v)
{
    if (v < 0)
        throw GridError(displayName() + QStringLiteral(".Row の値が 0 を下まわりました"));
    if (rangeEnabled_)
        checkRange(col_, v, colMax_, rowMax_);
    row_ = v;
}

void TSCGCellParam::setColMax(int v)
{
    if (rangeEnabled_)
        checkRange(col_, row_, v, rowMax_);
    colMax_ = v;
}

void TSCGCellParam::setRowMax(int v)
{
    if (rangeEnabled_)
        checkRange(col_, row_, colMax_, v);
    rowMax_ = v;
}

void TSCGCellParam::setRangeEnabled(bool on)
{
    // Turning the range on checks the stored corners, so colMax and rowMax must be set before
    // enabling it. Turning the range off always succeeds.
    if (on)
        checkRange(col_, row_, colMax_, rowMax_);
    rangeEnabled_ = on;
}

bool TSCGCellParam::covers(int col, int row) const
{
    if (rangeEnabled_)
        return col_ <= col && col <= colMax_ && row_ <= row && row <= rowMax_;
    // Without a range only the exact cell matches, and colMax_ and rowMax_ are ignored.
    return col_ == col && row_ == row;
}

void TSCGCellParam::setFontName(const QString &name)
{
    // A name that is not in Fonts is stored as empty, so the cell uses the grid's font. Renaming a
    // font later updates this field through TSCGCellFont::setName.
    fontName_ = grid_->Fonts.IndexOfName(name) >= 0 ? name : QString();
}

void TSCGCellParam::setFontWidth(int w)
{
    // Zero is accepted, and paintCell then draws the text zero times.
    if (w < 0)
        throw GridError(displayName() + QStringLiteral(".FontWidth の値が範囲を超えました"));
    fontWidth_ = w;
}

// ---------------------------------------------------------------------------------------------
// TSCGCellParams

TSCGCellParam *TSCGCellParams::Add()
{
    // The default name ends in the count at the time of adding, so the third item gets 2. Names
    // are not checked for uniqueness, and ItemByName returns the first match.
    const QString name = QStringLiteral("パラメータ") + QString::number(Count());
    items_.push_back(std::make_unique<TSCGCellParam>(grid_, name));
    return items_.back().get();
}

TSCGCellParam *TSCGCellParams::Items(int index) const
{
    if (index < 0 || index >= Count())
        throw GridError(QString::fromUtf8(kIndexError));
    return items_[size_t(index)].get();
}

void TSCGCellParams::Delete(int index)
{
    if (index < 0 || index >= Count())
        throw GridError(QString::fromUtf8(kIndexError));
    items_.erase(items_.begin() + index);
}

void TSCGCellParams::Clear()
{
    items_.clear();
}

TSCGCellParam *TSCGCellParams::ItemByName(const QString &name) const
{
    for (const auto &p : items_)
        if (p->name() == name)
            return p.get();
    throw GridError(name + QStringLiteral(" はセルパラメータの中にありません"));
}

TSCGCellParam *TSCGCellParams::find(int col, int row) const
{
    // The item added last wins, so a single cell can be set apart inside an earlier range.
    for (auto it = items_.rbegin(); it != items_.rend(); ++it)
        if ((*it)->covers(col, row))
            return it->get();
    return nullptr;
}

void TSCGCellParams::removeIf(const std::function<bool(const TSCGCellParam &)> &drop)
{
    // remove_if keeps the remaining items in their order, which find relies on so that the
    // last-added parameter wins.
    items_.erase(std::remove_if(items_.begin(), items_.end(), [&](const auto &p) { return drop(*p); }),
                  items_.end());
}

void TSCGCellParams::forEach(const std::function<void(TSCGCellParam &)> &visit)
{
    for (auto &p : items_)
        visit(*p);
}

TSCGCellParam *TSCGCellParams::ItemByPos(int col, int row) const
{
    // Works like find, but throws GridError instead of returning null.
    if (TSCGCellParam *p = find(col, row))
        return p;
    throw GridError(QString::asprintf("列 %d, 行%d にはセルパラメータがありません", col, row));
}

// ---------------------------------------------------------------------------------------------
// TSCGCellFont, TSCGCellFonts

TSCGCellFont::TSCGCellFont(TStrColGrid *grid, const QString &name, const QFont &font)
    : grid_(grid), name_(name), font_(font)
{
}

QString TSCGCellFont::displayName() const
{
    return QString::asprintf("%s( %s, %d )", name_.toUtf8().constData(), font_.family().toUtf8().constData(),
                             font_.pointSize());
}

void TSCGCellFont::setName(const QString &name)
{
    if (name.isEmpty())
        throw GridError(QStringLiteral("フォント名は空にできません"), GridError::General);
    // Renaming a font to its current name does nothing. Otherwise a name already used by another
    // font is rejected before anything changes.
    if (name == name_)
        return;
    if (grid_->Fonts.IndexOfName(name) >= 0)
        throw GridError(QStringLiteral("このフォント名はすでに使用されています"), GridError::General);
    // Every parameter that names the old font is moved to the new name, so cells keep their font
    // after the rename.
    for (int i = 0; i < grid_->CellParams.Count(); ++i) {
        TSCGCellParam *p = grid_->CellParams.Items(i);
        if (p->fontName_ == name_)
            p->fontName_ = name;
    }
    name_ = name;
}

TSCGCellFont *TSCGCellFonts::Add()
{
    int n = Count();
    QString name = QStringLiteral("フォント") + QString::number(n);
    // The number starts at the count and steps up until the name is unused. Example: after
    // deleting font 1, fonts numbered 0 and 2 remain, so the count is 2, that name is taken, and
    // the new font gets 3.
    while (IndexOfName(name) >= 0)
        name = QStringLiteral("フォント") + QString::number(++n);
    // A new font starts as a copy of the grid's current font.
    items_.push_back(std::make_unique<TSCGCellFont>(grid_, name, grid_->font()));
    return items_.back().get();
}

TSCGCellFont *TSCGCellFonts::Items(int index) const
{
    if (index < 0 || index >= Count())
        throw GridError(QString::fromUtf8(kIndexError));
    return items_[size_t(index)].get();
}

int TSCGCellFonts::IndexOfName(const QString &name) const
{
    // An empty name never matches, so an empty fontName_ always means the grid's font.
    if (name.isEmpty())
        return -1;
    for (size_t i = 0; i < items_.size(); ++i)
        if (items_[i]->name() == name)
            return int(i);
    return -1;
}

void TSCGCellFonts::Delete(int index)
{
    if (index < 0 || index >= Count())
        throw GridError(QString::fromUtf8(kIndexError));
    const QString name = items_[size_t(index)]->name();
    // Refuses to delete a font that any parameter still names. The check comes before the erase,
    // so a refusal changes nothing.
    for (int i = 0; i < grid_->CellParams.Count(); ++i)
        if (grid_->CellParams.Items(i)->fontName() == name)
            throw GridError(QStringLiteral("使用中のﾌｫﾝﾄを削除しようとしました。"), GridError::General);
    items_.erase(items_.begin() + index);
}

void TSCGCellFonts::Clear()
{
    // Unlike Delete, this clears without checking whether any font is in use.
    items_.clear();
}
