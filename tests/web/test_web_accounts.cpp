// The phone page's accounts: stored hashes, never the password; names that cannot be used.
#include "support/fixtures.h"

#include "db/database_copy.h"
#include "reports/report_save_record.h"
#include "web/web_accounts.h"

#include <optional>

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

// --add-user refuses what a guesser tries first: common passwords, digit and keyboard runs,
// repeats, the user's own name; an uncommon phrase passes whatever its script.
TEST(WebAccounts, GuessablePasswordsAreRefused)
{
    for (const char *weak :
         {"12345678", "password", "        ", "qwertyuiop", "yamada2024", "yamadayamada", "iloveyou1", "short"})
        EXPECT_FALSE(passwordFault(QString::fromUtf8(weak), QStringLiteral("yamada")).isEmpty()) << weak;
    for (const char *strong : {"genba-pass1", "kensetsu-2024-haikan", "工事現場の日報を書く", "a7#kP2qz"})
        EXPECT_TRUE(passwordFault(QString::fromUtf8(strong), QStringLiteral("yamada")).isEmpty()) << strong;
}

// The accounts and save records travel with --copy-db, both ways between the file and the server
// (on the file-only run, file to file), and a target gets their tables even from a source that
// never had them.
TEST(WebAccounts, ACopiedDatabaseKeepsItsAccountsAndSaveRecords)
{
    QTemporaryDir dir;
    auto fileAt = [&](const char *name) {
        DbSettings s;
        s.path = dir.filePath(QLatin1String(name));
        s.password = QStringLiteral("KTB7390");
        return s;
    };
    const DbSettings source = fileAt("source.db");
    DataModule::createDatabase(source);
    const DbSettings bare = fileAt("bare.db");
    copyDatabase(source, bare);  // a file without the account tables
    {
        DataModule m(bare, QStringLiteral("copy_bare"));
        m.open();
        EXPECT_TRUE(listUsers(m.db()).isEmpty());
    }

    const SaveRecord record{QStringLiteral("山田"), QDateTime(QDate(2024, 5, 7), QTime(17, 42)), SaveVia::Phone};
    {
        DataModule m(source, QStringLiteral("copy_source"));
        m.open();
        ensureAccountTables(m.db());
        ASSERT_TRUE(addUser(m.db(), QStringLiteral("山田"), QStringLiteral("genba-pass1")));
        writeSaveRecord(m.db(), 7, record);
    }
    QStringList counted;
    const CopyProgress progress = [&](const QString &table, qint64 rows, bool done) {
        if (done)
            counted << QStringLiteral("%1: %2").arg(table).arg(rows);
    };
    auto check = [&](const DbSettings &copy, const char *what) {
        DataModule m(copy, QStringLiteral("copy_check"));
        m.open();
        const std::optional<QString> hash = passwordHashOf(m.db(), QStringLiteral("山田"));
        ASSERT_TRUE(hash) << what;
        EXPECT_TRUE(verifyPassword(*hash, QStringLiteral("genba-pass1"))) << what;
        const std::optional<SaveRecord> copied = readSaveRecord(m.db(), 7);
        ASSERT_TRUE(copied) << what;
        EXPECT_EQ(copied->savedBy, record.savedBy) << what;
        EXPECT_EQ(copied->savedAt, record.savedAt) << what;
        EXPECT_EQ(copied->via, SaveVia::Phone) << what;
        EXPECT_TRUE(counted.contains(QStringLiteral("T_WebUser: 1"))) << what;
        EXPECT_TRUE(counted.contains(QStringLiteral("T_ReportSaveRecord: 1"))) << what;
        counted.clear();
    };
    std::optional<TempServerDatabase> server;
    DbSettings middle = fileAt("copy.db");
    if (testsOnServer()) {
        server.emplace();
        middle = server->settings();
    }
    copyDatabase(source, middle, progress);
    check(middle, "copied there");
    const DbSettings back = fileAt("back.db");
    copyDatabase(middle, back, progress);
    check(back, "copied back");
}
