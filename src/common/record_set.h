#pragma once
// A result set that several windows share: named columns, rows of values, a current row and the
// two position markers (start and end) that navigation tests. It is also the table model that
// grids show. Owners (the project list, a project's report list) fill it and re-run their query.

#include <QAbstractTableModel>
#include <QStringList>
#include <QVariant>
#include <QVector>

class RecordSet : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit RecordSet(QStringList columns, QObject *parent = nullptr);

    // Replaces all rows. The first row becomes current (-1 when empty); the start marker is set,
    // the end marker is set when there are no rows.
    void setRows(QVector<QVariantList> rows);
    // Removes all rows (a closed query).
    void clear();

    const QStringList &columns() const { return columns_; }
    int columnIndex(const QString &name) const;  // -1 when unknown
    int count() const { return int(rows_.size()); }
    bool isEmpty() const { return rows_.isEmpty(); }
    QVariant value(int row, const QString &column) const;
    QVariant value(int row, int column) const;
    const QVariantList &row(int row) const { return rows_.at(row); }

    // Cursor.
    int currentRow() const { return current_; }
    QVariant current(const QString &column) const;  // invalid QVariant when there is no current row
    // Moves to `row` (clamped to the rows); clears both markers when a row is reached.
    void setCurrentRow(int row);
    // Goes to the first row and sets the start marker.
    void first();
    // One row towards the start: false and the start marker set when already on the first row.
    bool prior();
    // One row towards the end: false and the end marker set when already on the last row.
    bool next();
    bool atStart() const { return bof_; }
    bool atEnd() const { return eof_; }
    // Walks forward from the current row to the first row whose `column`, as text, equals `text`;
    // stops on the last row when none does. Returns whether it was found.
    bool walkTo(const QString &column, const QString &text);
    // The row whose `column` as text equals `text`, or -1.
    int find(const QString &column, const QString &text) const;

    // Column titles shown by views (defaults to the column names).
    void setTitles(const QStringList &titles);

    // QAbstractTableModel
    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    // Reorders the rows by `column` (a view's column title click); equal values keep their order.
    // The current row stays on the same record. The owner's next re-read brings its own order back.
    void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override;

    // Display text of a value: dates "yyyy/MM/dd", times "HH:mm", numbers in plain form.
    static QString displayText(const QVariant &v);

signals:
    void currentRowChanged(int row);

private:
    void changeCurrent(int row);

    QStringList columns_;
    QStringList titles_;
    QVector<QVariantList> rows_;
    int current_ = -1;
    bool bof_ = true;
    bool eof_ = true;
};
