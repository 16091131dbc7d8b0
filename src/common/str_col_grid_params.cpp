// The grid's error, its cell parameters and named fonts.

#include "common/str_col_grid_params.h"

#include "common/str_col_grid_parts.h"

#include <algorithm>

using namespace str_col_grid;

GridError::GridError(const QString &text, Kind kind)
    : std::runtime_error(text.toStdString()), m_text(text), m_kind(kind)
{
}

// ---------------------------------------------------------------------------------------------
// TSCGCellParam

TSCGCellParam::TSCGCellParam(TStrColGrid *grid, const QString &name)
    : m_grid(grid),
      m_name(name),
      m_cellColor(grid->palette().color(QPalette::Base)),
      m_fontColor(grid->palette().color(QPalette::Text)),
      m_options(grid->options())
{
}

QString TSCGCellParam::displayName() const
{
    return QString::asprintf("%s (%3d,%3d)-(%3d,%3d)", m_name.toUtf8().constData(), m_col, m_row, m_colMax,
                             m_rowMax);
}

void TSCGCellParam::checkRange(int col, int row, int colMax, int rowMax) const
{
    if (colMax < col || rowMax < row)
        throw GridError(QString::fromUtf8(kRangeError));
}

void TSCGCellParam::setCol(int v)
{
    if (v < 0)
        throw GridError(displayName() + QStringLiteral(".Col の値が 0 を下まわりました"));
    if (m_rangeEnabled)
        checkRange(v, m_row, m_colMax, m_rowMax);
    m_col = v;
}

void TSCGCellParam::setRow(int v)
{
    if (v < 0)
        throw GridError(displayName() + QStringLiteral(".Row の値が 0 を下まわりました"));
    if (m_rangeEnabled)
        checkRange(m_col, v, m_colMax, m_rowMax);
    m_row = v;
}

void TSCGCellParam::setColMax(int v)
{
    if (m_rangeEnabled)
        checkRange(m_col, m_row, v, m_rowMax);
    m_colMax = v;
}

void TSCGCellParam::setRowMax(int v)
{
    if (m_rangeEnabled)
        checkRange(m_col, m_row, m_colMax, v);
    m_rowMax = v;
}

void TSCGCellParam::setRangeEnabled(bool on)
{
    if (on)
        checkRange(m_col, m_row, m_colMax, m_rowMax);
    m_rangeEnabled = on;
}

bool TSCGCellParam::covers(int col, int row) const
{
    if (m_rangeEnabled)
        return m_col <= col && col <= m_colMax && m_row <= row && row <= m_rowMax;
    return m_col == col && m_row == row;
}

void TSCGCellParam::setFontName(const QString &name)
{
    m_fontName = m_grid->Fonts.IndexOfName(name) >= 0 ? name : QString();
}

void TSCGCellParam::setFontWidth(int w)
{
    if (w < 0)
        throw GridError(displayName() + QStringLiteral(".FontWidth の値が範囲を超えました"));
    m_fontWidth = w;
}

// ---------------------------------------------------------------------------------------------
// TSCGCellParams

TSCGCellParam *TSCGCellParams::Add()
{
    const QString name = QStringLiteral("パラメータ") + QString::number(Count());
    m_items.push_back(std::make_unique<TSCGCellParam>(m_grid, name));
    return m_items.back().get();
}

TSCGCellParam *TSCGCellParams::Items(int index) const
{
    if (index < 0 || index >= Count())
        throw GridError(QString::fromUtf8(kIndexError));
    return m_items[size_t(index)].get();
}

void TSCGCellParams::Delete(int index)
{
    if (index < 0 || index >= Count())
        throw GridError(QString::fromUtf8(kIndexError));
    m_items.erase(m_items.begin() + index);
}

void TSCGCellParams::Clear()
{
    m_items.clear();
}

TSCGCellParam *TSCGCellParams::ItemByName(const QString &name) const
{
    for (const auto &p : m_items)
        if (p->name() == name)
            return p.get();
    throw GridError(name + QStringLiteral(" はセルパラメータの中にありません"));
}

TSCGCellParam *TSCGCellParams::find(int col, int row) const
{
    // The item added last wins, so a single cell can be set apart inside an earlier range.
    for (auto it = m_items.rbegin(); it != m_items.rend(); ++it)
        if ((*it)->covers(col, row))
            return it->get();
    return nullptr;
}

void TSCGCellParams::removeIf(const std::function<bool(const TSCGCellParam &)> &drop)
{
    m_items.erase(std::remove_if(m_items.begin(), m_items.end(), [&](const auto &p) { return drop(*p); }),
                  m_items.end());
}

void TSCGCellParams::forEach(const std::function<void(TSCGCellParam &)> &visit)
{
    for (auto &p : m_items)
        visit(*p);
}

TSCGCellParam *TSCGCellParams::ItemByPos(int col, int row) const
{
    if (TSCGCellParam *p = find(col, row))
        return p;
    throw GridError(QString::asprintf("列 %d, 行%d にはセルパラメータがありません", col, row));
}

// ---------------------------------------------------------------------------------------------
// TSCGCellFont, TSCGCellFonts

TSCGCellFont::TSCGCellFont(TStrColGrid *grid, const QString &name, const QFont &font)
    : m_grid(grid), m_name(name), m_font(font)
{
}

QString TSCGCellFont::displayName() const
{
    return QString::asprintf("%s( %s, %d )", m_name.toUtf8().constData(), m_font.family().toUtf8().constData(),
                             m_font.pointSize());
}

void TSCGCellFont::setName(const QString &name)
{
    if (name.isEmpty())
        throw GridError(QStringLiteral("フォント名は空にできません"), GridError::General);
    if (name == m_name)
        return;
    if (m_grid->Fonts.IndexOfName(name) >= 0)
        throw GridError(QStringLiteral("このフォント名はすでに使用されています"), GridError::General);
    for (int i = 0; i < m_grid->CellParams.Count(); ++i) {
        TSCGCellParam *p = m_grid->CellParams.Items(i);
        if (p->m_fontName == m_name)
            p->m_fontName = name;
    }
    m_name = name;
}

TSCGCellFont *TSCGCellFonts::Add()
{
    int n = Count();
    QString name = QStringLiteral("フォント") + QString::number(n);
    while (IndexOfName(name) >= 0)
        name = QStringLiteral("フォント") + QString::number(++n);
    m_items.push_back(std::make_unique<TSCGCellFont>(m_grid, name, m_grid->font()));
    return m_items.back().get();
}

TSCGCellFont *TSCGCellFonts::Items(int index) const
{
    if (index < 0 || index >= Count())
        throw GridError(QString::fromUtf8(kIndexError));
    return m_items[size_t(index)].get();
}

int TSCGCellFonts::IndexOfName(const QString &name) const
{
    if (name.isEmpty())
        return -1;
    for (size_t i = 0; i < m_items.size(); ++i)
        if (m_items[i]->name() == name)
            return int(i);
    return -1;
}

void TSCGCellFonts::Delete(int index)
{
    if (index < 0 || index >= Count())
        throw GridError(QString::fromUtf8(kIndexError));
    const QString name = m_items[size_t(index)]->name();
    for (int i = 0; i < m_grid->CellParams.Count(); ++i)
        if (m_grid->CellParams.Items(i)->fontName() == name)
            throw GridError(QStringLiteral("使用中のﾌｫﾝﾄを削除しようとしました。"), GridError::General);
    m_items.erase(m_items.begin() + index);
}

void TSCGCellFonts::Clear()
{
    m_items.clear();
}
