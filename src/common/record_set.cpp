#include "common/record_set.h"

#include <QDate>
#include <QDateTime>
#include <QTime>

#include <algorithm>
#include <numeric>

RecordSet::RecordSet(QStringList columns, QObject *parent)
    : QAbstractTableModel(parent), m_columns(std::move(columns)), m_titles(m_columns)
{
}

void RecordSet::setRows(QVector<QVariantList> rows)
{
    beginResetModel();
    m_rows = std::move(rows);
    endResetModel();
    m_bof = true;
    m_eof = m_rows.isEmpty();
    // Always announce: the row under the cursor is a new one even when its index is the same.
    m_current = m_rows.isEmpty() ? -1 : 0;
    emit currentRowChanged(m_current);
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
    if (column < 0 || column >= m_columns.size() || m_rows.size() < 2)
        return;
    emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    QVector<int> from(m_rows.size());
    std::iota(from.begin(), from.end(), 0);
    std::stable_sort(from.begin(), from.end(), [&](int l, int r) {
        const int c = compareValues(m_rows.at(l).value(column), m_rows.at(r).value(column));
        return order == Qt::AscendingOrder ? c < 0 : c > 0;
    });
    QVector<QVariantList> sorted;
    sorted.reserve(m_rows.size());
    QVector<int> to(m_rows.size());
    for (int i = 0; i < from.size(); ++i) {
        sorted.append(m_rows.at(from.at(i)));
        to[from.at(i)] = i;
    }
    m_rows = std::move(sorted);
    const QModelIndexList before = persistentIndexList();
    QModelIndexList after;
    for (const QModelIndex &i : before)
        after.append(index(to.at(i.row()), i.column()));
    changePersistentIndexList(before, after);
    emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
    if (m_current >= 0) {
        m_current = to.at(m_current);
        emit currentRowChanged(m_current);
    }
}

void RecordSet::clear()
{
    setRows({});
}

int RecordSet::columnIndex(const QString &name) const
{
    for (int i = 0; i < m_columns.size(); ++i)
        if (m_columns.at(i).compare(name, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

QVariant RecordSet::value(int row, int column) const
{
    if (row < 0 || row >= m_rows.size() || column < 0 || column >= m_rows.at(row).size())
        return QVariant();
    return m_rows.at(row).at(column);
}

QVariant RecordSet::value(int row, const QString &column) const
{
    return value(row, columnIndex(column));
}

QVariant RecordSet::current(const QString &column) const
{
    return value(m_current, column);
}

void RecordSet::setCurrentRow(int row)
{
    if (m_rows.isEmpty())
        return;
    row = std::clamp(row, 0, int(m_rows.size()) - 1);
    m_bof = m_eof = false;
    changeCurrent(row);
}

void RecordSet::first()
{
    if (m_rows.isEmpty()) {
        m_bof = m_eof = true;
        return;
    }
    // Markers first: a window that follows the row may test them when the row changes.
    m_bof = true;
    m_eof = false;
    changeCurrent(0);
}

bool RecordSet::prior()
{
    if (m_current <= 0) {
        m_bof = true;
        return false;
    }
    m_bof = m_eof = false;
    changeCurrent(m_current - 1);
    return true;
}

bool RecordSet::next()
{
    if (m_current < 0 || m_current >= m_rows.size() - 1) {
        m_eof = true;
        return false;
    }
    m_bof = m_eof = false;
    changeCurrent(m_current + 1);
    return true;
}

bool RecordSet::walkTo(const QString &column, const QString &text)
{
    const int c = columnIndex(column);
    if (m_current < 0 || c < 0)
        return false;
    for (int r = m_current; r < m_rows.size(); ++r) {
        if (displayText(m_rows.at(r).value(c)) == text) {
            if (r != m_current)
                setCurrentRow(r);
            return true;
        }
    }
    if (m_current != m_rows.size() - 1)
        setCurrentRow(int(m_rows.size()) - 1);
    m_eof = true;
    return false;
}

int RecordSet::find(const QString &column, const QString &text) const
{
    const int c = columnIndex(column);
    if (c < 0)
        return -1;
    for (int r = 0; r < m_rows.size(); ++r)
        if (displayText(m_rows.at(r).value(c)) == text)
            return r;
    return -1;
}

void RecordSet::setTitles(const QStringList &titles)
{
    m_titles = titles;
    if (!m_columns.isEmpty())
        emit headerDataChanged(Qt::Horizontal, 0, int(m_columns.size()) - 1);
}

int RecordSet::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_rows.size());
}

int RecordSet::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_columns.size());
}

QVariant RecordSet::data(const QModelIndex &index, int role) const
{
    if (!index.isValid())
        return QVariant();
    if (role == Qt::DisplayRole || role == Qt::EditRole)
        return displayText(value(index.row(), index.column()));
    return QVariant();
}

QVariant RecordSet::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role != Qt::DisplayRole)
        return QVariant();
    if (orientation == Qt::Horizontal)
        return m_titles.value(section);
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
        return v.toDateTime().toString(QStringLiteral("yyyy/MM/dd h:mm"));
    case QMetaType::Double:
        return QString::number(v.toDouble(), 'g', 15);
    default:
        return v.toString();
    }
}

void RecordSet::changeCurrent(int row)
{
    if (row == m_current)
        return;
    m_current = row;
    emit currentRowChanged(row);
}
