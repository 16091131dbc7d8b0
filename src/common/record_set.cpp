/*
 * Keeps query results as rows of QVariants with a cursor and start/end markers, and serves them as
 * a table model whose cells are display text. setRows and clear replace everything through a model
 * reset. The navigation methods move the cursor through changeCurrent, which signals only real
 * moves, while setRows and sort announce the current row even when its index stays the same.
 * Sorting reorders rows in place and remaps persistent indexes so that selections in views follow
 * their records.
 */
#include "common/record_set.h"

#include <QDate>
#include <QDateTime>
#include <QTime>

#include <algorithm>
#include <numeric>

RecordSet::RecordSet(QStringList columns, QObject *parent)
    : QAbstractTableModel(parent), columns_(std::move(columns)), titles_(columns_)
{
}

void RecordSet::setRows(QVector<QVariantList> rows)
{
    beginResetModel();
    rows_ = std::move(rows);
    // The markers and cursor are set after the reset ends, so views already see the new rows when
    // currentRowChanged reaches the windows.
    endResetModel();
    bof_ = true;
    eof_ = rows_.isEmpty();
    // Always announce: the row under the cursor is a new one even when its index is the same.
    current_ = rows_.isEmpty() ? -1 : 0;
    emit currentRowChanged(current_);
}

namespace {
// Order of two values of one column: empty first, then numbers, dates and times by value, and
// texts ignoring the case of ASCII letters, as the database compares them.
int compareValues(const QVariant &a, const QVariant &b)
{
    const bool aNull = !a.isValid() || a.isNull();
    const bool bNull = !b.isValid() || b.isNull();
    if (aNull || bNull)
        return int(bNull) - int(aNull);
    // Values of the same non-text type compare by value. An unordered result, or two different
    // types, falls through to a case-insensitive comparison of their text forms.
    if (a.metaType() == b.metaType() && a.metaType().id() != QMetaType::QString) {
        const QPartialOrdering o = QVariant::compare(a, b);
        if (o == QPartialOrdering::Less)
            return -1;
        if (o == QPartialOrdering::Greater)
            return 1;
        if (o == QPartialOrdering::Equivalent)
            return 0;
    }
    return a.toString().compare(b.toString(), Qt::CaseInsensitive);
}
}  // namespace

void RecordSet::sort(int column, Qt::SortOrder order)
{
    if (column < 0 || column >= columns_.size() || rows_.size() < 2)
        return;
    emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    QVector<int> from(rows_.size());
    std::iota(from.begin(), from.end(), 0);
    // Sorting a list of old row numbers keeps equal values in their original order in both
    // directions, because descending tests c > 0 rather than reversing the list.
    std::stable_sort(from.begin(), from.end(), [&](int l, int r) {
        const int c = compareValues(rows_.at(l).value(column), rows_.at(r).value(column));
        return order == Qt::AscendingOrder ? c < 0 : c > 0;
    });
    QVector<QVariantList> sorted;
    sorted.reserve(rows_.size());
    QVector<int> to(rows_.size());
    for (int i = 0; i < from.size(); ++i) {
        sorted.append(rows_.at(from.at(i)));
        // from maps each new position to its old row, and to is the inverse. Values c, a, b sorted
        // ascending give from = 1, 2, 0 and to = 2, 0, 1, so current row 0 (c) moves to 2.
        to[from.at(i)] = i;
    }
    rows_ = std::move(sorted);
    // Persistent indexes held by views are moved with the same mapping. The row count is
    // unchanged, so index() is valid for every new position.
    const QModelIndexList before = persistentIndexList();
    QModelIndexList after;
    for (const QModelIndex &i : before)
        after.append(index(to.at(i.row()), i.column()));
    changePersistentIndexList(before, after);
    emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
    // The signal goes out even when the current record keeps its position.
    if (current_ >= 0) {
        current_ = to.at(current_);
        emit currentRowChanged(current_);
    }
}

void RecordSet::clear()
{
    setRows({});
}

int RecordSet::columnIndex(const QString &name) const
{
    for (int i = 0; i < columns_.size(); ++i)
        if (columns_.at(i).compare(name, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

QVariant RecordSet::value(int row, int column) const
{
    // Out-of-range rows, including the -1 of no current row, give an invalid value, as do columns
    // a short row does not hold.
    if (row < 0 || row >= rows_.size() || column < 0 || column >= rows_.at(row).size())
        return QVariant();
    return rows_.at(row).at(column);
}

QVariant RecordSet::value(int row, const QString &column) const
{
    return value(row, columnIndex(column));
}

QVariant RecordSet::current(const QString &column) const
{
    return value(current_, column);
}

void RecordSet::setCurrentRow(int row)
{
    if (rows_.isEmpty())
        return;
    // With 3 rows, 10 becomes 2 and -5 becomes 0. Both markers are cleared even when the row
    // reached is the first or the last.
    row = std::clamp(row, 0, int(rows_.size()) - 1);
    bof_ = eof_ = false;
    changeCurrent(row);
}

void RecordSet::first()
{
    // With no rows, the cursor is left as it is and both markers are set.
    if (rows_.isEmpty()) {
        bof_ = eof_ = true;
        return;
    }
    // Markers first: a window that follows the row may test them when the row changes.
    bof_ = true;
    eof_ = false;
    changeCurrent(0);
}

bool RecordSet::prior()
{
    // Only the start marker is set here; the end marker keeps its value.
    if (current_ <= 0) {
        bof_ = true;
        return false;
    }
    bof_ = eof_ = false;
    changeCurrent(current_ - 1);
    return true;
}

bool RecordSet::next()
{
    // Having no current row counts as being at the end.
    if (current_ < 0 || current_ >= rows_.size() - 1) {
        eof_ = true;
        return false;
    }
    bof_ = eof_ = false;
    changeCurrent(current_ + 1);
    return true;
}

bool RecordSet::walkTo(const QString &column, const QString &text)
{
    const int c = columnIndex(column);
    if (current_ < 0 || c < 0)
        return false;
    // The search includes the current row, so a match there returns true without moving.
    for (int r = current_; r < rows_.size(); ++r) {
        if (displayText(rows_.at(r).value(c)) == text) {
            if (r != current_)
                setCurrentRow(r);
            return true;
        }
    }
    if (current_ != rows_.size() - 1)
        setCurrentRow(int(rows_.size()) - 1);
    // This is set after setCurrentRow, which clears both markers; in the other order the end
    // marker would be lost.
    eof_ = true;
    return false;
}

int RecordSet::find(const QString &column, const QString &text) const
{
    const int c = columnIndex(column);
    if (c < 0)
        return -1;
    // Comparison is on display text, so a double 8.0 matches "8" but not "8.0", and a date matches
    // only its yyyy/MM/dd form.
    for (int r = 0; r < rows_.size(); ++r)
        if (displayText(rows_.at(r).value(c)) == text)
            return r;
    return -1;
}

void RecordSet::setTitles(const QStringList &titles)
{
    titles_ = titles;
    // There may be fewer titles than columns; headerData then gives an empty title for the rest.
    if (!columns_.isEmpty())
        emit headerDataChanged(Qt::Horizontal, 0, int(columns_.size()) - 1);
}

int RecordSet::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(rows_.size());
}

int RecordSet::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(columns_.size());
}

QVariant RecordSet::data(const QModelIndex &index, int role) const
{
    if (!index.isValid())
        return QVariant();
    // The display and edit roles both get the formatted text, not the raw value.
    if (role == Qt::DisplayRole || role == Qt::EditRole)
        return displayText(value(index.row(), index.column()));
    return QVariant();
}

QVariant RecordSet::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role != Qt::DisplayRole)
        return QVariant();
    if (orientation == Qt::Horizontal)
        return titles_.value(section);
    return QVariant();
}

QString RecordSet::displayText(const QVariant &v)
{
    if (!v.isValid() || v.isNull())
        return QString();
    switch (v.metaType().id()) {
    case QMetaType::QDate:
        return v.toDate().toString(QStringLiteral("yyyy/MM/dd"));
    case QMetaType::QTime:
        return v.toTime().toString(QStringLiteral("HH:mm"));
    case QMetaType::QDateTime:
        // Hours in date-times are not zero-padded, unlike the HH of plain times.
        return v.toDateTime().toString(QStringLiteral("yyyy/MM/dd h:mm"));
    case QMetaType::Double:
        // Fifteen significant digits drop binary noise: 0.1 + 0.2 shows as 0.3.
        return QString::number(v.toDouble(), 'g', 15);
    default:
        return v.toString();
    }
}

void RecordSet::changeCurrent(int row)
{
    // Only a real move is announced; setRows and sort emit on their own for the cases where the
    // index stays the same.
    if (row == current_)
        return;
    current_ = row;
    emit currentRowChanged(row);
}
