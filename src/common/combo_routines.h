#pragma once
#include <QSqlDatabase>
#include <QString>

class QObject;
class QComboBox;
class Prompter;

// Empties the item list when `sender` is a combo box; otherwise does nothing.
void Clear_ComboBoxitems(QObject *sender);
// Appends the distinct values of column `F1` of `TableName` to `sender`'s items. A database error
// shows "無効な状態:", a line break and why; the items added until then stay.
void Add_ComboBoxitems(const QSqlDatabase &db, Prompter &prompter, const QString &F1,
                       const QString &TableName, QComboBox *sender);
