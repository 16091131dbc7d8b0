// The editor when the database goes away under it: the server connection ended (the save is done
// after reconnecting), the server out of reach, the file moved away. What was typed always stays.
#include "editor_fixture.h"

#include "db/data_module.h"
#include "db/reconnect.h"
#include "db/second_connection.h"

#include <QFile>

namespace {
class EditorConnection : public EditorFixture {
protected:
    ReconnectPolicy before = reconnectPolicy();
    void SetUp() override
    {
        EditorFixture::SetUp();
        setReconnectPolicy({2, 200});
    }
    void TearDown() override { setReconnectPolicy(before); }

    // Ends the editor's server connection from another one, as a server restart or an idle
    // timeout would.
    void endServerConnection()
    {
        QSqlQuery pid = runQuery(db(), QStringLiteral("SELECT pg_backend_pid()"));
        ASSERT_TRUE(pid.next());
        DataModule other(tdb.settings(), QStringLiteral("terminator"));
        other.open();
        runQuery(other.db(), QStringLiteral("SELECT pg_terminate_backend(?)"), {pid.value(0).toInt()});
    }
};
}  // namespace

TEST_F(EditorConnection, AnEndedServerConnectionIsReopenedAndTheSaveDoneWithTheTypedText)
{
    if (!testsOnServer())
        GTEST_SKIP() << "about a server connection";
    const int id = addFullReport(QDate(2024, 5, 1));
    open(id);
    setText("C_InputMan", QStringLiteral("鈴木"));
    endServerConnection();
    click("bt_Registration");
    EXPECT_EQ(prompter.messages(), QStringList{QStringLiteral("正常に登録されました")});
    EXPECT_EQ(readReport(db(), id)->InputMan, QStringLiteral("鈴木"));

    // Out of reach: told with the server's address, the editor stays with what was typed.
    setText("C_InputMan", QStringLiteral("佐藤"));
    endServerConnection();
    SecondConnection::forgetServerPassword(db().connectionName());
    prompter.clear();
    click("bt_Registration");
    ASSERT_EQ(prompter.messages().size(), 1);
    const QString message = prompter.messages().first();
    EXPECT_TRUE(
        message.contains(QStringLiteral("データベースサーバーとの接続が切れ、つなぎ直すこともできませんでした")))
        << message.toStdString();
    EXPECT_TRUE(message.contains(QStringLiteral("接続先: ") + tdb.settings().displayName()))
        << message.toStdString();
    EXPECT_TRUE(editor->isVisible());
    EXPECT_EQ(text("C_InputMan"), QStringLiteral("佐藤"));

    // Back within reach: the same 登　録 saves.
    SecondConnection::rememberServerPassword(db().connectionName(), tdb.settings().password);
    prompter.clear();
    click("bt_Registration");
    EXPECT_EQ(prompter.messages(), QStringList{QStringLiteral("正常に登録されました")});
    EXPECT_EQ(readReport(db(), id)->InputMan, QStringLiteral("佐藤"));
}

TEST_F(EditorConnection, AFileMovedAwayIsNamedAndTheTypedTextStaysUntilItIsBack)
{
    SKIP_ON_SERVER();
    const int id = addFullReport(QDate(2024, 5, 1));
    open(id);
    setText("C_InputMan", QStringLiteral("鈴木"));
    const QString aside = tdb.path() + QStringLiteral(".aside");
    ASSERT_TRUE(QFile::rename(tdb.path(), aside));
    click("bt_Registration");
    ASSERT_EQ(prompter.messages().size(), 1);
    const QString message = prompter.messages().first();
    EXPECT_TRUE(message.contains(QStringLiteral("ファイル「%1」がありません").arg(tdb.path())))
        << message.toStdString();
    EXPECT_FALSE(message.contains(QStringLiteral("読み取り専用"))) << message.toStdString();
    EXPECT_EQ(text("C_InputMan"), QStringLiteral("鈴木"));
    EXPECT_FALSE(QFile::exists(tdb.path())) << "no new file under the name";

    ASSERT_TRUE(QFile::rename(aside, tdb.path()));
    prompter.clear();
    click("bt_Registration");
    EXPECT_EQ(prompter.messages(), QStringList{QStringLiteral("正常に登録されました")});
    EXPECT_EQ(readReport(db(), id)->InputMan, QStringLiteral("鈴木"));
}
