// Suggestion lists of the combo boxes: built from the distinct values of a column, added after
// the items already there, without touching the text the user typed.
#include "common/combo_routines.h"
#include "common/suggestion_store.h"
#include "db/db.h"
#include "support/scripted_prompter.h"
#include "support/temp_database.h"

#include <QComboBox>
#include <QObject>
#include <gtest/gtest.h>

namespace {

QStringList items(const QComboBox &box)
{
    QStringList out;
    for (int i = 0; i < box.count(); ++i)
        out << box.itemText(i);
    return out;
}

class ComboRoutines : public ::testing::Test {
protected:
    void addReport(const QVariant &inputMan)
    {
        tdb.exec(QStringLiteral("INSERT INTO T_ConstructionSitelog (ExecutionManagementNumber, InputMan) VALUES (?, ?)"),
                 {QStringLiteral("P-1"), inputMan});
    }
    void fillBAAEmpty()
    {
        for (const char *v : {"B", "A", "A", ""})
            addReport(QString::fromUtf8(v));
    }

    TempDatabase tdb;
    ScriptedPrompter prompter;
};

TEST_F(ComboRoutines, DistinctValuesAscendingEmptyFirst)
{
    fillBAAEmpty();
    QComboBox box;
    box.setEditable(true);
    Add_ComboBoxitems(tdb.db(), prompter, QStringLiteral("InputMan"), QStringLiteral("T_ConstructionSitelog"), &box);
    EXPECT_EQ(items(box), (QStringList{QString(), QStringLiteral("A"), QStringLiteral("B")}));
    EXPECT_TRUE(prompter.texts().isEmpty());
}

TEST_F(ComboRoutines, MissingAndEmptyValuesGiveOneEmptyItem)
{
    addReport(QStringLiteral("佐藤"));
    addReport(QVariant(QMetaType(QMetaType::QString)));
    addReport(QString(""));
    ASSERT_EQ(tdb.scalar(QStringLiteral("SELECT count(*) FROM T_ConstructionSitelog WHERE InputMan IS NULL")).toInt(), 1);
    EXPECT_EQ(suggestionValues(tdb.db(), QStringLiteral("InputMan"), QStringLiteral("T_ConstructionSitelog")),
              (QStringList{QString(), QStringLiteral("佐藤")}));
}

TEST_F(ComboRoutines, ExistingItemsAndTypedTextStay)
{
    fillBAAEmpty();
    QComboBox box;
    box.setEditable(true);
    box.addItem(QStringLiteral("X"));
    box.setEditText(QStringLiteral("入力中"));
    Add_ComboBoxitems(tdb.db(), prompter, QStringLiteral("InputMan"), QStringLiteral("T_ConstructionSitelog"), &box);
    EXPECT_EQ(items(box), (QStringList{QStringLiteral("X"), QString(), QStringLiteral("A"), QStringLiteral("B")}));
    EXPECT_EQ(box.currentText(), u"入力中");

    // The drop-down of a suggestion box: empty the list, then fill it again.
    Clear_ComboBoxitems(&box);
    EXPECT_EQ(box.count(), 0);
    EXPECT_EQ(box.currentText(), u"入力中");
    Add_ComboBoxitems(tdb.db(), prompter, QStringLiteral("InputMan"), QStringLiteral("T_ConstructionSitelog"), &box);
    EXPECT_EQ(items(box), (QStringList{QString(), QStringLiteral("A"), QStringLiteral("B")}));
    EXPECT_EQ(box.currentText(), u"入力中");
}

TEST_F(ComboRoutines, FillingKeepsTextAndSelection)
{
    fillBAAEmpty();
    QComboBox editable;
    editable.setEditable(true);
    editable.setEditText(QStringLiteral("B"));
    Add_ComboBoxitems(tdb.db(), prompter, QStringLiteral("InputMan"), QStringLiteral("T_ConstructionSitelog"), &editable);
    EXPECT_EQ(editable.currentText(), u"B");
    EXPECT_EQ(editable.currentIndex(), 2);  // the typed text matches the item B

    QComboBox fixed;  // a list-only box keeps having no selection
    Add_ComboBoxitems(tdb.db(), prompter, QStringLiteral("InputMan"), QStringLiteral("T_ConstructionSitelog"), &fixed);
    EXPECT_EQ(fixed.count(), 3);
    EXPECT_EQ(fixed.currentIndex(), -1);
}

TEST_F(ComboRoutines, DatabaseErrorShowsMessageAndKeepsItems)
{
    QComboBox box;
    box.setEditable(true);
    box.addItems({QStringLiteral("old1"), QStringLiteral("old2")});
    Add_ComboBoxitems(tdb.db(), prompter, QStringLiteral("InputMan"), QStringLiteral("T_NoSuchTable"), &box);
    // The specified beginning, then why.
    ASSERT_EQ(prompter.messages().size(), 1);
    EXPECT_TRUE(prompter.messages().front().startsWith(QStringLiteral("無効な状態:\n")));
    EXPECT_TRUE(prompter.messages().front().contains(QStringLiteral("T_NoSuchTable"), Qt::CaseInsensitive))
        << prompter.messages().front().toStdString();
    EXPECT_EQ(items(box), (QStringList{QStringLiteral("old1"), QStringLiteral("old2")}));

    EXPECT_THROW(suggestionValues(tdb.db(), QStringLiteral("NoColumn"), QStringLiteral("T_ConstructionSitelog")), DbError);
}

TEST_F(ComboRoutines, ClearIgnoresOtherObjects)
{
    QObject notABox;
    Clear_ComboBoxitems(&notABox);  // nothing to do, nothing to fail
    Clear_ComboBoxitems(nullptr);
    QComboBox fixed;
    fixed.addItems({QStringLiteral("a"), QStringLiteral("b")});
    Clear_ComboBoxitems(&fixed);
    EXPECT_EQ(fixed.count(), 0);
}

} // namespace
