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

    RecordSet &rows() { return m_rows; }
    const RecordSet &rows() const { return m_rows; }

    bool showFinished() const { return m_showFinished; }
    // Only remembered; the next refresh() uses it.
    void setShowFinished(bool on) { m_showFinished = on; }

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
    QSqlDatabase m_db;
    RecordSet m_rows;
    bool m_showFinished = false;
};
