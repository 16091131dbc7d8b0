#include "common/str_col_grid.h"

#include <limits>

#include "common/text_table.h"

#include <QAbstractTableModel>
#include <QCoreApplication>
#include <QFocusEvent>
#include <QFontMetrics>
#include <QImage>
#include <QInputMethodEvent>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPalette>
#include <QScrollBar>
#include <QTimer>

#include <algorithm>
#include <climits>

namespace {

const char *const kPosError = "ｾﾙ位置がｸﾞﾘｯﾄﾞの範囲を超えました。";
const char *const kIndexError = "ｲﾝﾃﾞｯｸｽが範囲を超えました。";
const char *const kRangeError = "範囲が不正です";

// Lines of a cell text; CR LF, CR and LF all end a line. An empty text is one empty line.
QStringList splitLines(const QString &text)
{
    QString t = text;
    t.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    t.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return t.split(QLatin1Char('\n'));
}

bool imeOn(TImeMode m) { return m != imDisable && m != imClose; }

}  // namespace

// ---------------------------------------------------------------------------------------------
// GridError

GridError::GridError(const QString &text, Kind kind)
    : std::runtime_error(text.toStdString()), m_text(text), m_kind(kind)
{
}

// ---------------------------------------------------------------------------------------------
// Model, selection model, delegate and title row

class TStrColGridModel : public QAbstractTableModel {
public:
    explicit TStrColGridModel(TStrColGrid *grid) : QAbstractTableModel(grid), g(grid) {}

    int rowCount(const QModelIndex &parent = QModelIndex()) const override
    {
        return parent.isValid() ? 0 : g->m_rowCount - TStrColGrid::fixedRows;
    }
    int columnCount(const QModelIndex &parent = QModelIndex()) const override
    {
        return parent.isValid() ? 0 : g->m_colCount;
    }
    QVariant data(const QModelIndex &index, int role) const override
    {
        if (!index.isValid())
            return {};
        if (role == Qt::DisplayRole || role == Qt::EditRole || role == Qt::AccessibleTextRole)
            return g->cell(index.column(), index.row() + TStrColGrid::fixedRows);
        return {};
    }
    bool setData(const QModelIndex &index, const QVariant &value, int role) override
    {
        if (!index.isValid() || role != Qt::EditRole)
            return false;
        const int col = index.column(), row = index.row() + TStrColGrid::fixedRows;
        g->setCell(col, row, value.toString());
        emit g->cellEdited(col, row);
        return true;
    }
    Qt::ItemFlags flags(const QModelIndex &index) const override
    {
        if (!index.isValid())
            return Qt::NoItemFlags;
        Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
        if (g->canEditInPlace())
            f |= Qt::ItemIsEditable;
        return f;
    }
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override
    {
        if (orientation == Qt::Horizontal && (role == Qt::DisplayRole || role == Qt::AccessibleTextRole))
            return g->cell(section, 0);
        return {};
    }

    void insRows(int first, int last, int newCount)
    {
        beginInsertRows({}, first, last);
        g->m_rowCount = newCount;
        endInsertRows();
    }
    void remRows(int first, int last, int newCount)
    {
        beginRemoveRows({}, first, last);
        g->m_rowCount = newCount;
        endRemoveRows();
    }
    void insCols(int first, int last, int newCount)
    {
        beginInsertColumns({}, first, last);
        g->m_colCount = newCount;
        endInsertColumns();
    }
    void remCols(int first, int last, int newCount)
    {
        beginRemoveColumns({}, first, last);
        g->m_colCount = newCount;
        endRemoveColumns();
    }
    // A block of data rows whose texts changed; one signal for all of them.
    void rowsChanged(int firstRow, int lastRow)
    {
        if (lastRow < firstRow || columnCount() == 0)
            return;
        emit dataChanged(index(firstRow - TStrColGrid::fixedRows, 0),
                         index(lastRow - TStrColGrid::fixedRows, columnCount() - 1),
                         {Qt::DisplayRole, Qt::EditRole});
    }
    void cellChanged(int col, int row)
    {
        if (row == 0)
            emit headerDataChanged(Qt::Horizontal, col, col);
        else {
            const QModelIndex i = index(row - TStrColGrid::fixedRows, col);
            emit dataChanged(i, i, {Qt::DisplayRole, Qt::EditRole});
        }
    }
    void flagsChanged()
    {
        if (rowCount() > 0 && columnCount() > 0)
            emit dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1));
    }

private:
    TStrColGrid *g;
};

// Every change of the current cell, by mouse, keyboard or program, passes here: the grid's
// handlers run before the move and can refuse it.
class TStrColGridSelectionModel : public QItemSelectionModel {
public:
    TStrColGridSelectionModel(QAbstractItemModel *model, TStrColGrid *grid)
        : QItemSelectionModel(model, grid), g(grid)
    {
    }

    void setCurrentIndex(const QModelIndex &index, QItemSelectionModel::SelectionFlags command) override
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

private:
    TStrColGrid *g;
};

class TStrColGridDelegate : public QStyledItemDelegate {
public:
    explicit TStrColGridDelegate(TStrColGrid *grid) : QStyledItemDelegate(grid), g(grid) {}

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        const int col = index.column(), row = index.row() + TStrColGrid::fixedRows;
        const QRect full = option.rect;
        const int lw = g->lineW(), lh = g->lineH();
        const QRect cellRect = full.adjusted(0, 0, -lw, -lh);
        painter->save();
        // Grid lines after the cell (right) and below it, as a classic grid draws them.
        const QColor lineColor(192, 192, 192);
        if (lw)
            painter->fillRect(QRect(full.right(), full.top(), 1, full.height()), lineColor);
        if (lh)
            painter->fillRect(QRect(full.left(), full.bottom(), full.width(), 1), lineColor);
        if (cellRect.width() > 0 && cellRect.height() > 0) {
            bool left = false, right = false, outline = false;
            if (!g->m_defaultDrawing && g->hasFocus()) {
                const TSCGCellParam *prm = g->CellParams.find(col, row);
                const TGridOptions opts = prm && prm->optionsEnabled() ? prm->options() : g->m_activeOptions;
                if (opts.testFlag(goRowSelect)) {
                    if (row == g->m_curRow) {
                        int first = 0, last = g->m_colCount - 1;
                        if (prm && prm->optionsEnabled()) {
                            first = prm->col();
                            last = prm->colMax();
                        }
                        // Hidden (zero-width) columns cannot show an edge: the outline starts and
                        // ends at the first and last visible column.
                        while (first < last && g->colWidth(first) == 0)
                            ++first;
                        while (last > first && g->colWidth(last) == 0)
                            --last;
                        if (col >= first && col <= last) {
                            outline = true;
                            left = col == first;
                            right = col == last;
                        }
                    }
                } else if (col == g->m_curCol && row == g->m_curRow) {
                    outline = left = right = true;
                }
            }
            if (outline) {
                const qreal dpr = painter->device() ? painter->device()->devicePixelRatioF() : 1.0;
                QImage img((QSizeF(cellRect.size()) * dpr).toSize(), QImage::Format_RGB32);
                img.setDevicePixelRatio(dpr);
                {
                    QPainter ip(&img);
                    ip.translate(-cellRect.topLeft());
                    g->paintCell(ip, cellRect, col, row);
                }
                g->drawFocusOutline(img, left, right);
                painter->drawImage(cellRect.topLeft(), img);
            } else {
                painter->setClipRect(cellRect, Qt::IntersectClip);
                g->paintCell(*painter, cellRect, col, row);
            }
        }
        painter->restore();
    }

    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &, const QModelIndex &index) const override
    {
        const int col = index.column(), row = index.row() + TStrColGrid::fixedRows;
        auto *e = new QLineEdit(parent);
        e->setFrame(false);
        const TSCGCellParam *prm = g->CellParams.find(col, row);
        try {
            e->setFont(g->fontOf(prm));
        } catch (const GridError &) {
            e->setFont(g->font());
        }
        const TImeMode ime = prm && prm->imeModeEnabled() ? prm->imeMode() : g->m_imeMode;
        e->setAttribute(Qt::WA_InputMethodEnabled, imeOn(ime));
        const TAlignment a = prm ? prm->alignment() : g->m_alignment;
        e->setAlignment(a == taRightJustify ? Qt::AlignRight : a == taCenter ? Qt::AlignHCenter : Qt::AlignLeft);
        g->m_inplaceEditor = e;
        return e;
    }

    void updateEditorGeometry(QWidget *editor, const QStyleOptionViewItem &option, const QModelIndex &) const override
    {
        editor->setGeometry(option.rect.adjusted(0, 0, -g->lineW(), -g->lineH()));
    }

private:
    TStrColGrid *g;
};

// The title row (row 0), painted by the grid like any other cell.
class TStrColGridHeader : public QHeaderView {
public:
    explicit TStrColGridHeader(TStrColGrid *grid) : QHeaderView(Qt::Horizontal, grid), g(grid)
    {
        setSectionsClickable(false);
        setHighlightSections(false);
        setMinimumSectionSize(0);
        setSectionResizeMode(QHeaderView::Fixed);
    }

    QSize sizeHint() const override
    {
        return QSize(QHeaderView::sizeHint().width(), g->m_titleHeight + g->fixedLineH());
    }

protected:
    void paintEvent(QPaintEvent *e) override
    {
        QHeaderView::paintEvent(e);
        // Beside the last title cell the grid's own colour, as below the last row.
        const int end = length() - offset();
        if (end < viewport()->width()) {
            QPainter p(viewport());
            p.fillRect(QRect(end, 0, viewport()->width() - end, viewport()->height()), g->m_color);
        }
    }

    void paintSection(QPainter *painter, const QRect &rect, int logicalIndex) const override
    {
        if (!rect.isValid())
            return;
        painter->save();
        const int lw = g->m_activeOptions.testFlag(goFixedVertLine) ? 1 : 0;
        const int lh = g->fixedLineH();
        const QRect cellRect = rect.adjusted(0, 0, -lw, -lh);
        if (lw)
            painter->fillRect(QRect(rect.right(), rect.top(), 1, rect.height()), Qt::black);
        if (lh)
            painter->fillRect(QRect(rect.left(), rect.bottom(), rect.width(), 1), Qt::black);
        if (cellRect.width() > 0 && cellRect.height() > 0) {
            painter->setClipRect(cellRect, Qt::IntersectClip);
            g->paintCell(*painter, cellRect, logicalIndex, 0);
        }
        painter->restore();
    }

private:
    TStrColGrid *g;
};

// ---------------------------------------------------------------------------------------------
// TSCGCellParam

TSCGCellParam::TSCGCellParam(TStrColGrid *grid, const QString &name)
    : m_grid(grid), m_name(name), m_cellColor(grid->palette().color(QPalette::Base)),
      m_fontColor(grid->palette().color(QPalette::Text)), m_options(grid->options())
{
}

QString TSCGCellParam::displayName() const
{
    return QString::asprintf("%s (%3d,%3d)-(%3d,%3d)", m_name.toUtf8().constData(), m_col, m_row, m_colMax, m_rowMax);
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

void TSCGCellParams::Clear() { m_items.clear(); }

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

void TSCGCellFonts::Clear() { m_items.clear(); }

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
// Current cell and selection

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
        bool canSelect = true;
        if (OnSelectCell)
            OnSelectCell(*this, col, row, canSelect);
        if (!canSelect) {
            m_moveRefused = true;
            return false;
        }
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
    if (oldCol != m_curCol)
        emit currentColChanged(oldCol, m_curCol);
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
    selectionModel()->select(QItemSelection(indexOf(std::min(l, rt), std::min(t, b)), indexOf(std::max(l, rt), std::max(t, b))),
                             QItemSelectionModel::ClearAndSelect);
    viewport()->update();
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

void TStrColGrid::setDefaultColWidth(int w)
{
    m_defaultColWidth = std::max(0, w);
    m_header->setDefaultSectionSize(m_defaultColWidth + lineW());
    for (int c = 0; c < m_colCount; ++c)
        setColWidth(c, m_defaultColWidth);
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
// Per-cell operations

void TStrColGrid::checkPos(int col, int row) const
{
    // A column equal to the column count (and a row equal to the row count) is accepted, as the
    // grid always has: a parameter may be prepared for the cell that appears when the grid grows.
    if (col < 0 || row < 0 || col > m_colCount || row > m_rowCount)
        throw GridError(QString::fromUtf8(kPosError));
}

void TStrColGrid::setParam(int col, int row, const std::function<void(TSCGCellParam &)> &set)
{
    checkPos(col, row);
    TSCGCellParam *p = CellParams.find(col, row);
    const bool created = !p;
    if (created) {
        // A new parameter for exactly this cell that looks like the cell did before.
        p = CellParams.Add();
        p->m_col = col;
        p->m_row = row;
        p->m_caption.clear();
        p->m_fontColor = m_fontColor;
        p->m_fontColorEnabled = true;
        p->m_cellColor = row < fixedRows ? m_fixedColor : m_color;
        p->m_cellColorEnabled = true;
    }
    try {
        set(*p);
    } catch (...) {
        if (created)
            CellParams.Delete(CellParams.Count() - 1);
        throw;
    }
    InvalidateCell(col, row);
}

TAlignment TStrColGrid::GetCellAlignments(int col, int row) const
{
    checkPos(col, row);
    const TSCGCellParam *p = CellParams.find(col, row);
    return p ? p->alignment() : m_alignment;
}

void TStrColGrid::SetCellAlignments(int col, int row, TAlignment a)
{
    setParam(col, row, [&](TSCGCellParam &p) { p.setAlignment(a); });
}

QColor TStrColGrid::GetCellFontColors(int col, int row) const
{
    checkPos(col, row);
    const TSCGCellParam *p = CellParams.find(col, row);
    return p && p->fontColorEnabled() ? p->fontColor() : m_fontColor;
}

void TStrColGrid::SetCellFontColors(int col, int row, const QColor &c)
{
    setParam(col, row, [&](TSCGCellParam &p) {
        p.setFontColor(c);
        p.setFontColorEnabled(true);
    });
}

int TStrColGrid::GetCellFontWidths(int col, int row) const
{
    checkPos(col, row);
    const TSCGCellParam *p = CellParams.find(col, row);
    return p ? p->fontWidth() : 1;
}

void TStrColGrid::SetCellFontWidths(int col, int row, int w)
{
    setParam(col, row, [&](TSCGCellParam &p) { p.setFontWidth(w); });
}

QColor TStrColGrid::GetCellColors(int col, int row) const
{
    checkPos(col, row);
    const TSCGCellParam *p = CellParams.find(col, row);
    return p && p->cellColorEnabled() ? p->cellColor() : m_color;
}

void TStrColGrid::SetCellColors(int col, int row, const QColor &c)
{
    setParam(col, row, [&](TSCGCellParam &p) {
        p.setCellColor(c);
        p.setCellColorEnabled(true);
    });
}

bool TStrColGrid::GetCellBrushEnabled(int col, int row) const
{
    checkPos(col, row);
    const TSCGCellParam *p = CellParams.find(col, row);
    return p && p->brushEnabled();
}

void TStrColGrid::SetCellBrushEnabled(int col, int row, bool on)
{
    setParam(col, row, [&](TSCGCellParam &p) { p.setBrushEnabled(on); });
}

Qt::BrushStyle TStrColGrid::GetCellBrushStyles(int col, int row) const
{
    checkPos(col, row);
    const TSCGCellParam *p = CellParams.find(col, row);
    return p ? p->brush().style() : Qt::SolidPattern;
}

void TStrColGrid::SetCellBrushStyles(int col, int row, Qt::BrushStyle s)
{
    setParam(col, row, [&](TSCGCellParam &p) {
        QBrush b = p.brush();
        b.setStyle(s);
        p.setBrush(b);
    });
}

QColor TStrColGrid::GetCellBrushColors(int col, int row) const
{
    checkPos(col, row);
    const TSCGCellParam *p = CellParams.find(col, row);
    return p ? p->brush().color() : m_color;
}

void TStrColGrid::SetCellBrushColors(int col, int row, const QColor &c)
{
    setParam(col, row, [&](TSCGCellParam &p) {
        QBrush b = p.brush();
        b.setColor(c);
        p.setBrush(b);
    });
}

int TStrColGrid::GetCellFonts(int col, int row) const
{
    checkPos(col, row);
    const TSCGCellParam *p = CellParams.find(col, row);
    return p ? Fonts.IndexOfName(p->fontName()) : -1;
}

void TStrColGrid::SetCellFonts(int col, int row, int fontIndex)
{
    checkPos(col, row);
    if (fontIndex < -1 || fontIndex >= Fonts.Count())
        throw GridError(QString::fromUtf8(kIndexError));
    const QString name = fontIndex < 0 ? QString() : Fonts.Items(fontIndex)->name();
    setParam(col, row, [&](TSCGCellParam &p) { p.setFontName(name); });
}

QString TStrColGrid::GetPropertyCellLines(int col, int row, int line) const
{
    checkPos(col, row);
    const QStringList lines = splitLines(cell(col, row));
    return line >= 0 && line < lines.size() ? lines[line] : QString();
}

void TStrColGrid::SetPropertyCellLines(int col, int row, int line, const QString &text)
{
    checkPos(col, row);
    if (line < 0)
        throw GridError(QString::fromUtf8(kIndexError));
    const QString old = cell(col, row);
    QStringList lines = old.isEmpty() ? QStringList() : splitLines(old);
    while (lines.size() <= line)
        lines.append(QString());
    lines[line] = text;
    setCell(col, row, lines.join(QLatin1Char('\n')));
}

TCellDrawParams TStrColGrid::GetDefaultCellParams() const
{
    TCellDrawParams d;
    d.Alignment = m_alignment;
    d.FontColor = m_fontColor;
    d.FontWidth = 1;
    d.BackColor = m_color;
    d.BrushEnabled = false;
    d.BrushStyle = Qt::SolidPattern;
    d.BrushColor = m_color;
    d.FontIndex = -1;
    return d;
}

TCellDrawParams TStrColGrid::GetCellParams(int col, int row) const
{
    checkPos(col, row);
    TCellDrawParams d = GetDefaultCellParams();
    d.Col = col;
    d.Row = row;
    if (const TSCGCellParam *p = CellParams.find(col, row)) {
        d.Alignment = p->alignment();
        d.FontColor = p->fontColorEnabled() ? p->fontColor() : m_fontColor;
        d.FontWidth = p->fontWidth();
        d.BackColor = p->cellColorEnabled() ? p->cellColor() : (row < fixedRows ? m_fixedColor : m_color);
        d.BrushEnabled = p->brushEnabled();
        d.BrushStyle = p->brush().style();
        d.BrushColor = p->brush().color();
        d.FontIndex = Fonts.IndexOfName(p->fontName());
    }
    return d;
}

void TStrColGrid::SetCellParams(const TCellDrawParams &d)
{
    checkPos(d.Col, d.Row);
    if (d.FontIndex < -1 || d.FontIndex >= Fonts.Count())
        throw GridError(QString::fromUtf8(kIndexError));
    const QString name = d.FontIndex < 0 ? QString() : Fonts.Items(d.FontIndex)->name();
    setParam(d.Col, d.Row, [&](TSCGCellParam &p) {
        p.setFontWidth(d.FontWidth);
        p.setAlignment(d.Alignment);
        p.setFontColor(d.FontColor);
        p.setFontColorEnabled(true);
        p.setCellColor(d.BackColor);
        p.setCellColorEnabled(true);
        p.setBrushEnabled(d.BrushEnabled);
        p.setBrush(QBrush(d.BrushColor, d.BrushStyle));
        p.setFontName(name);
    });
}

void TStrColGrid::ClearAllCellParams()
{
    CellParams.Clear();
    Fonts.Clear();
    viewport()->update();
    m_header->viewport()->update();
}

void TStrColGrid::insertParamRows(int at, int count)
{
    if (count < 1)
        return;
    // A range open towards the bottom (rowMax far beyond the grid) stays open.
    constexpr int open = std::numeric_limits<int>::max() / 2;
    CellParams.forEach([&](TSCGCellParam &p) {
        if (!p.m_rangeEnabled) {
            if (p.m_row >= at)
                p.m_row += count;
            return;
        }
        // Rows inserted inside a range (at its first row too) join it; a range below moves down.
        if (p.m_row > at)
            p.m_row += count;
        if (p.m_rowMax >= at && p.m_rowMax < open)
            p.m_rowMax += count;
    });
    viewport()->update();
}

void TStrColGrid::removeParamRows(int first, int last)
{
    if (last < first)
        return;
    const int count = last - first + 1;
    constexpr int open = std::numeric_limits<int>::max() / 2;
    CellParams.removeIf([&](const TSCGCellParam &p) {
        if (p.m_rangeEnabled)
            return p.m_row >= first && p.m_rowMax <= last;
        return p.m_row >= first && p.m_row <= last;
    });
    CellParams.forEach([&](TSCGCellParam &p) {
        if (p.m_rangeEnabled) {
            const int top = p.m_row > last ? p.m_row - count : std::min(p.m_row, first);
            int bottom = p.m_rowMax;
            if (bottom < open)
                bottom = bottom > last ? bottom - count : std::min(bottom, first - 1);
            p.m_row = top;
            p.m_rowMax = std::max(top, bottom);
        } else if (p.m_row > last) {
            p.m_row -= count;
        }
    });
    viewport()->update();
}

void TStrColGrid::clearCellParamsOfRows(int first, int last)
{
    CellParams.removeIf(
        [&](const TSCGCellParam &p) { return !p.m_rangeEnabled && p.m_row >= first && p.m_row <= last; });
    viewport()->update();
}

int TStrColGrid::AddFont(const QFont &font)
{
    Fonts.Add()->setFont(font);
    return Fonts.Count() - 1;
}

void TStrColGrid::DeleteFont(int index) { Fonts.Delete(index); }

void TStrColGrid::InvalidateCell(int col, int row)
{
    if (row == 0)
        m_header->viewport()->update();
    else if (row < m_rowCount && col < m_colCount)
        viewport()->update(visualRect(indexOf(col, row)));
}

// ---------------------------------------------------------------------------------------------
// Painting

QFont TStrColGrid::fontOf(const TSCGCellParam *param) const
{
    if (!param || param->fontName().isEmpty())
        return font();
    const int i = Fonts.IndexOfName(param->fontName());
    if (i < 0)
        throw GridError(QStringLiteral("CellParams で指定されたフォント名が Fonts に登録されていません"), GridError::General);
    return Fonts.Items(i)->font();
}

void TStrColGrid::FillCell(QPainter &p, const QRect &rect) const { p.fillRect(rect, m_focusCellColor); }

void TStrColGrid::DrawFixedFrame(QPainter &p, const QRect &rect) const
{
    const QColor light = palette().color(QPalette::Light);
    const QColor grey(128, 128, 128);
    p.fillRect(QRect(rect.left(), rect.top(), rect.width(), 1), light);
    p.fillRect(QRect(rect.left(), rect.top(), 1, rect.height()), light);
    p.fillRect(QRect(rect.left(), rect.bottom(), rect.width(), 1), grey);
    p.fillRect(QRect(rect.right(), rect.top(), 1, rect.height()), grey);
}

QString TStrColGrid::shownText(const TSCGCellParam *prm, int col, int row) const
{
    const QString t = cell(col, row), c = prm->caption();
    switch (prm->captionType()) {
    case ctCaption:
        return c.isEmpty() ? t : c;
    case ctCellText:
        return t.isEmpty() ? c : t;
    case ctHeader:
        return c + t;
    case ctFooter:
        return t + c;
    case ctTop:
        return c + QLatin1Char('\n') + t + (cell(col, m_curRow).isEmpty() ? QStringLiteral("\n") : QString());
    case ctBottom:
        return t + QLatin1Char('\n') + c;
    }
    return t;
}

bool TStrColGrid::isFocusedForDrawing() const
{
    // The grid counts as focused while its in-place editor has the focus.
    return hasFocus() || (m_inplaceEditor && m_inplaceEditor->hasFocus());
}

void TStrColGrid::paintCell(QPainter &p, const QRect &rect, int col, int row)
{
    const bool fixed = row < fixedRows;
    const bool focused = isFocusedForDrawing();
    // "The focused cell" is the current cell of a grid that has the focus; without the focus the
    // current cell is painted like any other selected cell.
    const bool isCurrent = focused && col == m_curCol && row == m_curRow;
    const bool selected = !fixed && row < m_rowCount && col < m_colCount &&
                          selectionModel()->isSelected(indexOf(col, row));

    if (m_defaultDrawing) {
        // The plain string grid's look: no parameters at all.
        QColor text = m_fontColor;
        p.fillRect(rect, fixed ? m_fixedColor : m_color);
        if (selected && (focused || m_focusDraw) &&
            (m_activeOptions & (goDrawFocusSelected | goRowSelect) || !isCurrent)) {
            p.fillRect(rect, palette().color(QPalette::Highlight));
            text = palette().color(QPalette::HighlightedText);
        }
        p.setFont(font());
        p.setPen(text);
        p.drawText(rect.adjusted(2, 2, -2, -2), Qt::AlignLeft | Qt::AlignTop, cell(col, row));
        if (fixed && m_activeOptions & (goFixedVertLine | goFixedHorzLine))
            DrawFixedFrame(p, rect);
        return;
    }

    // 1. the parameter and the options in force for this cell
    const TSCGCellParam *prm = CellParams.find(col, row);
    const TGridOptions opts = prm && prm->optionsEnabled() ? prm->options() : m_activeOptions;

    // 2. background, text colour and the extra brush
    QFont cellFont;
    try {
        cellFont = fontOf(prm);
    } catch (const GridError &) {
        // A painting pass must not fail; a lost font entry falls back to the grid's font.
        cellFont = font();
    }
    p.setFont(cellFont);
    QColor textColor = m_fontColor;
    if (fixed && !prm) {
        p.fillRect(rect, m_fixedColor);
    } else {
        p.fillRect(rect, prm && prm->cellColorEnabled() ? prm->cellColor() : (fixed ? m_fixedColor : m_color));
        if (prm && prm->fontColorEnabled())
            textColor = prm->fontColor();
    }
    if (prm && prm->brushEnabled())
        p.fillRect(rect, prm->brush());

    // 3. selection
    if (selected && (focused || m_focusDraw) &&
        (opts.testFlag(goDrawFocusSelected) || opts.testFlag(goRowSelect) || !isCurrent)) {
        FillCell(p, rect);
        if (m_focusCellFontColorEnabled)
            textColor = m_focusCellFontColor;
        else if (prm && prm->fontColorEnabled())
            textColor = prm->fontColor();
    }
    p.setPen(textColor);

    // 4. text, alignment, layout and width
    QString text;
    TAlignment align;
    TTextLayout layout;
    int fontWidth;
    if (prm) {
        text = shownText(prm, col, row);
        align = prm->alignment();
        layout = prm->layout();
        fontWidth = prm->fontWidth();
    } else {
        text = cell(col, row);
        align = fixed ? m_fixedAlignment : m_alignment;
        layout = fixed ? m_fixedLayout : m_layout;
        fontWidth = 1;
    }
    bool reset = false;
    if (OnOutCellText)
        OnOutCellText(*this, p, col, row, text, reset);
    if (prm && prm->OnOutCellText)
        prm->OnOutCellText(*this, p, col, row, text, reset);
    if (reset) {
        p.setFont(cellFont);
        p.setPen(textColor);
    }

    const bool threeD = fixed && (m_activeOptions & (goFixedVertLine | goFixedHorzLine));
    if (m_cellDivide) {
        // 5. one band per line
        const QStringList lines = splitLines(text);
        const int n = int(lines.size());
        const int bandH = rect.height() / n;
        for (int i = 0; i < n; ++i) {
            const int bandTop = rect.top() + i * bandH;
            const int bandBottom = i == n - 1 ? rect.bottom() : bandTop + bandH - 1;  // inclusive
            const QRect band(rect.left(), bandTop, rect.width(), bandBottom - bandTop + 1);
            QString line = lines[i];
            TAlignment a = align;
            TTextLayout l = layout;
            bool separator = opts.testFlag(goHorzLine);
            if (OnDrawTextOneLine)
                OnDrawTextOneLine(*this, col, row, i, line, a, l, separator);
            if (prm && prm->OnDrawTextOneLine)
                prm->OnDrawTextOneLine(*this, col, row, i, line, a, l, separator);

            const QFontMetrics fm(p.font());
            const int tw = fm.horizontalAdvance(line), th = fm.height();
            int x = rect.left() + 2;
            if (a == taRightJustify)
                x = rect.right() + 1 - tw - 2;
            else if (a == taCenter)
                x = rect.left() + (rect.width() - tw) / 2;
            int y = bandTop + 2;
            if (l == tlCenter)
                y = bandTop + (band.height() - th) / 2 + 1;
            else if (l == tlBottom)
                y = bandBottom + 1 - th - 1;
            p.save();
            p.setClipRect(band, Qt::IntersectClip);
            for (int k = 0; k < fontWidth; ++k)
                p.drawText(x + k, y + fm.ascent(), line);
            p.restore();

            if (separator && i > 0)
                p.fillRect(QRect(rect.left(), bandTop, rect.width(), 1),
                           threeD ? palette().color(QPalette::Light) : QColor(192, 192, 192));
            if (fixed && separator && i < n - 1)
                p.fillRect(QRect(rect.left(), bandBottom, rect.width(), 1), palette().color(QPalette::Dark));
        }
    } else {
        // 6. one word-wrapped block
        int flags = Qt::TextWordWrap;
        flags |= align == taRightJustify ? Qt::AlignRight : align == taCenter ? Qt::AlignHCenter : Qt::AlignLeft;
        flags |= layout == tlBottom ? Qt::AlignBottom : layout == tlCenter ? Qt::AlignVCenter : Qt::AlignTop;
        const QRect inner = rect.adjusted(2, 2, -2, -2);
        for (int k = 0; k < fontWidth; ++k)
            p.drawText(inner.translated(k, 0), flags, text);
    }

    // 7. drawing handlers
    if (OnDrawCell)
        OnDrawCell(*this, p, col, row, rect);
    if (prm && prm->OnDrawCell)
        prm->OnDrawCell(*this, p, col, row, rect);

    // 9. the raised frame of title cells (the focus outline, step 8, is drawn by the delegate)
    if (threeD)
        DrawFixedFrame(p, rect);
}

void TStrColGrid::drawFocusOutline(QImage &img, bool left, bool right) const
{
    // A dotted outline made of inverted pixels, so that it shows on any background. Where the
    // inverse is too close to the pixel (mid greys), white or black is used instead.
    auto flip = [&img](int x, int y) {
        const QRgb px = img.pixel(x, y);
        const int r = qRed(px), g = qGreen(px), b = qBlue(px);
        const int ir = 255 - r, ig = 255 - g, ib = 255 - b;
        QRgb out;
        if (std::abs(r - ir) + std::abs(g - ig) + std::abs(b - ib) < 24) {
            const int asInt = r | (g << 8) | (b << 16);
            out = asInt < 0xC0C0C1 ? qRgb(255, 255, 255) : qRgb(0, 0, 0);
        } else {
            out = qRgb(ir, ig, ib);
        }
        img.setPixel(x, y, out);
    };
    const int w = img.width(), h = img.height();
    if (w <= 0 || h <= 0)
        return;
    for (int x = 0; x < w; x += 2) {
        flip(x, 0);
        if (h > 1)
            flip(x, h - 1);
    }
    for (int y = 2; y < h - 1; y += 2) {
        if (left)
            flip(0, y);
        if (right && w > 1)
            flip(w - 1, y);
    }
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
