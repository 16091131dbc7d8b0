#pragma once
// The shared project list: the rows of the main window's grid, whose current row is the current
// project of the whole program. It remembers whether finished projects are shown and re-reads
// itself with that choice.

#include "common/record_set.h"

#include <QObject>
#include <QSqlDatabase>
#include <QString>

class ProjectList : public QObject {
    Q_OBJECT
public:
    explicit ProjectList(QSqlDatabase db, QObject *parent = nullptr);

    RecordSet &rows() { return rows_; }
    const RecordSet &rows() const { return rows_; }

    bool showFinished() const { return showFinished_; }
    // Only remembered; the next refresh() uses it.
    void setShowFinished(bool on) { showFinished_ = on; }

    // Re-reads the list; the first row becomes current. On a database error the list is left
    // empty and DbError is thrown.
    void refresh();
    // Re-reads the list and goes back to the project `number` when it is still listed (the first
    // row otherwise). Throws DbError like refresh().
    void refreshKeeping(const QString &number);

    // Values of the current row; empty when the list is empty.
    QString currentNumber() const;
    QString currentText(const QString &column) const;

private:
    QSqlDatabase db_;
    RecordSet rows_;
    bool showFinished_ = false;
};
