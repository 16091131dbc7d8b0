/*
 * Keeps the program's project rows in a RecordSet read by HyoushiShow with the remembered finished
 * choice. refresh() empties the rows before querying, and refreshKeeping() builds on it to restore
 * a chosen current row. The current-row getters turn that row's values into display text.
 */
#include "projects/project_list.h"

#include "db/db.h"
#include "projects/project_store.h"

ProjectList::ProjectList(QSqlDatabase db, QObject *parent)
    : QObject(parent), db_(std::move(db)), rows_(projectListColumns())
{
    rows_.setTitles({QStringLiteral("工事番号"), QStringLiteral("工事種別"), QStringLiteral("客先名"),
                      QStringLiteral("工事件名"), QStringLiteral("納入先"), QStringLiteral("着工"),
                      QStringLiteral("竣工"), QStringLiteral("備考"), QStringLiteral("工事完了"),
                      QStringLiteral("現場代理人"), QStringLiteral("会社名")});
}

void ProjectList::refresh()
{
    // A failed query leaves the list closed: no rows rather than the old ones.
    rows_.clear();
    rows_.setRows(HyoushiShow(db_, showFinished_));
}

void ProjectList::refreshKeeping(const QString &number)
{
    refresh();
    if (number.isEmpty())
        return;
    // A negative result means the project is no longer listed, so the first row that refresh()
    // made current stays current.
    const int row = rows_.find(QStringLiteral("ExecutionManagementNumber"), number);
    if (row >= 0)
        rows_.setCurrentRow(row);
}

QString ProjectList::currentNumber() const
{
    return currentText(QStringLiteral("ExecutionManagementNumber"));
}

QString ProjectList::currentText(const QString &column) const
{
    return RecordSet::displayText(rows_.current(column));
}
