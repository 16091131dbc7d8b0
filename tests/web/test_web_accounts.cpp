// The phone page's accounts: stored hashes, never the password; names that cannot be used.
#include "support/fixtures.h"
#include "web/web_accounts.h"

TEST(WebAccounts, AddVerifyListRemove)
{
    TempDatabase t;
    ensureAccountTables(t.db());
    EXPECT_TRUE(addUser(t.db(), QStringLiteral("山田"), QStringLiteral("genba-pass1")));
    EXPECT_FALSE(addUser(t.db(), QStringLiteral("山田"), QStringLiteral("other-pass")));  // taken
    EXPECT_TRUE(addUser(t.db(), QStringLiteral("abe"), QStringLiteral("another-pass")));
    EXPECT_EQ(listUsers(t.db()), (QStringList{QStringLiteral("abe"), QStringLiteral("山田")}));

    const QString hash = *passwordHashOf(t.db(), QStringLiteral("山田"));
    EXPECT_FALSE(hash.contains(QStringLiteral("genba-pass1")));
    EXPECT_TRUE(hash.startsWith(QStringLiteral("$argon2id$")));
    EXPECT_TRUE(verifyPassword(hash, QStringLiteral("genba-pass1")));
    EXPECT_FALSE(verifyPassword(hash, QStringLiteral("genba-pass2")));
    // Salted: the same password hashes differently each time.
    EXPECT_NE(hashPassword(QStringLiteral("x")), hashPassword(QStringLiteral("x")));

    EXPECT_TRUE(removeUser(t.db(), QStringLiteral("山田")));
    EXPECT_FALSE(removeUser(t.db(), QStringLiteral("山田")));
    EXPECT_FALSE(passwordHashOf(t.db(), QStringLiteral("山田")));
}

TEST(WebAccounts, UserNameFaults)
{
    EXPECT_TRUE(userNameFault(QStringLiteral("現場 太郎")).isEmpty());
    for (const QString &bad : {QString(), QStringLiteral(" abe"), QStringLiteral("abe "),
                               QString(41, QLatin1Char('a')), QStringLiteral("a\tb"), QStringLiteral("a\nb")})
        EXPECT_FALSE(userNameFault(bad).isEmpty()) << bad.toStdString();
}
