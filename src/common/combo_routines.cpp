#include "common/combo_routines.h"

#include "db/db.h"
#include "common/prompter.h"
#include "common/suggestion_store.h"

#include <QComboBox>
#include <QSignalBlocker>

#include <optional>

// Rebuilding a suggestion list must not touch what the user has typed into the box: emptying or
// filling the list of a Qt combo box would otherwise replace its text with the first item.

void Clear_ComboBoxitems(QObject *sender)
{
    auto *box = qobject_cast<QComboBox *>(sender);
    if (!box)
        return;
    const QSignalBlocker blocker(box);
    const QString text = box->currentText();
    box->clear();
    if (box->isEditable())
        box->setEditText(text);
}

void Add_ComboBoxitems(const QSqlDatabase &db, Prompter &prompter, const QString &F1,
                       const QString &TableName, QComboBox *sender)
{
    if (!sender)
        return;
    QStringList values;
    std::optional<DbError> failed;
    try {
        appendSuggestionValues(db, F1, TableName, values);
    } catch (const DbError &e) {
        failed = e;  // the values read until the failure are still added
    }
    {
        const QSignalBlocker blocker(sender);
        const QString text = sender->currentText();
        const int index = sender->currentIndex();
        sender->addItems(values);
        if (sender->isEditable()) {
            sender->setCurrentIndex(sender->findText(text, Qt::MatchExactly | Qt::MatchCaseSensitive));
            sender->setEditText(text);
        } else {
            sender->setCurrentIndex(index);
        }
    }
    if (failed)
        prompter.failure(QStringLiteral("無効な状態:\n"), *failed);
}
