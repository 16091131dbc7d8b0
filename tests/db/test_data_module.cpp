// Opening and creating the database file: nothing is ever created or changed by a failed open,
// and the file the program creates is encrypted.

#include "db/data_module.h"
#include "db/db.h"
#include "support/temp_database.h"
#include "support/thread_sanitizer.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {
QByteArray fileHash(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256);
}

// Runs the sqlcipher command-line tool on a file with SQL given on standard input.
QString sqlcipherTool(const QString &path, const QString &sql, int *exitCode = nullptr)
{
    QProcess p;
    p.start(QStringLiteral("sqlcipher"), {QStringLiteral("-batch"), path});
    p.write(sql.toUtf8());
    p.closeWriteChannel();
    p.waitForFinished(30000);
    if (exitCode)
        *exitCode = p.exitCode();
    return QString::fromUtf8(p.readAllStandardOutput() + p.readAllStandardError());
}

QString openError(const DbSettings &s)
{
    DataModule m(s, QStringLiteral("open_error_check"));
    try {
        m.open();
    } catch (const DbError &e) {
        return e.text();
    }
    return QString();
}
}  // namespace

TEST(DataModule, SettingsDefaultBesideTheExecutableAndComeFromTheEnvironment)
{
    qunsetenv("SITELOG_DB");
    qunsetenv("SITELOG_DB_PASSWORD");
    DbSettings s = DbSettings::fromEnvironment(QStringLiteral("/opt/現場 日報"));
    EXPECT_EQ(s.path, QStringLiteral("/opt/現場 日報/DB/Sitelog_DB.db"));
    EXPECT_EQ(s.password, QStringLiteral("KTB7390"));

    qputenv("SITELOG_DB", QByteArray("/data/other.db"));
    qputenv("SITELOG_DB_PASSWORD", QByteArray("secret"));
    s = DbSettings::fromEnvironment(QStringLiteral("/opt"));
    EXPECT_EQ(s.path, QStringLiteral("/data/other.db"));
    EXPECT_EQ(s.password, QStringLiteral("secret"));
    qunsetenv("SITELOG_DB");
    qunsetenv("SITELOG_DB_PASSWORD");
}

TEST(DataModule, CreatedFileIsEncryptedAndHoldsTheSixTables)
{
    SKIP_ON_SERVER();
    SKIP_UNDER_THREAD_SANITIZER();
    QTemporaryDir dir;
    // A folder with blanks and Japanese characters in its path works.
    DbSettings s{dir.filePath(QStringLiteral("現場 事務所/DB/Sitelog_DB.db")), QStringLiteral("KTB7390")};
    DataModule::createDatabase(s);

    QFile f(s.path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_FALSE(f.read(16).startsWith("SQLite format 3")) << "the file must not be plain SQLite";
    f.close();

    const QString plain = sqlcipherTool(s.path, QStringLiteral("SELECT name FROM sqlite_master;\n"));
    EXPECT_FALSE(plain.contains(QStringLiteral("T_MrkLaborer"))) << "readable without the password";

    const QString keyed = sqlcipherTool(
        s.path, QStringLiteral("PRAGMA key = 'KTB7390';\nPRAGMA cipher_page_size = 4096;\n"
                               "SELECT name FROM sqlite_master WHERE type = 'table' ORDER BY name;\n"));
    for (const char *table : {"T_ConstructionInformation", "T_ConstructionSitelog", "T_ExistsQualificationPerson",
                              "T_MrkLaborer", "T_OutsourcingLaborer", "T_UsingHeavyMachinery"})
        EXPECT_TRUE(keyed.contains(QString::fromLatin1(table))) << table << " in " << keyed.toStdString();

    DataModule m(s, QStringLiteral("created_check"));
    EXPECT_NO_THROW(m.open());
    EXPECT_TRUE(m.isOpen());
}

TEST(DataModule, CreateRefusesAnExistingFile)
{
    SKIP_ON_SERVER();
    TempDatabase t;
    const QByteArray before = fileHash(t.path());
    try {
        DataModule::createDatabase(t.settings());
        FAIL() << "an existing file must not be overwritten";
    } catch (const DbError &e) {
        EXPECT_TRUE(e.text().contains(t.path()));
    }
    EXPECT_EQ(fileHash(t.path()), before);
}

TEST(DataModule, FailedOpensCreateAndChangeNothing)
{
    SKIP_ON_SERVER();
    SKIP_UNDER_THREAD_SANITIZER();
    QTemporaryDir dir;
    TempDatabase existing;
    const QByteArray before = fileHash(existing.path());

    // Wrong password: refused at once, and the file is untouched.
    DbSettings wrong{existing.path(), QStringLiteral("not-the-password")};
    QString text = openError(wrong);
    EXPECT_TRUE(text.contains(QStringLiteral("パスワードが違う"))) << text.toStdString();
    EXPECT_FALSE(text.contains(QStringLiteral("not-the-password"))) << "the password is never shown";
    EXPECT_EQ(fileHash(existing.path()), before);
    EXPECT_FALSE(QFile::exists(existing.path() + QStringLiteral("-journal")));

    // Missing file: refused, nothing created.
    DbSettings missing{dir.filePath(QStringLiteral("DB/Sitelog_DB.db")), QStringLiteral("KTB7390")};
    text = openError(missing);
    EXPECT_TRUE(text.contains(QStringLiteral("見つかりません"))) << text.toStdString();
    EXPECT_FALSE(QFile::exists(missing.path));
    EXPECT_FALSE(QDir(dir.filePath(QStringLiteral("DB"))).exists());

    // A plain, unencrypted SQLite file is not ours.
    const QString plainPath = dir.filePath(QStringLiteral("plain.db"));
    int rc = -1;
    sqlcipherTool(plainPath, QStringLiteral("CREATE TABLE t (x);\nINSERT INTO t VALUES (1);\n"), &rc);
    ASSERT_EQ(rc, 0);
    const QByteArray plainBefore = fileHash(plainPath);
    text = openError(DbSettings{plainPath, QStringLiteral("KTB7390")});
    EXPECT_TRUE(text.contains(QStringLiteral("データベースファイルではありません"))) << text.toStdString();
    EXPECT_EQ(fileHash(plainPath), plainBefore);

    // A text file, a folder, and an empty password.
    const QString textPath = dir.filePath(QStringLiteral("notes.txt"));
    QFile tf(textPath);
    ASSERT_TRUE(tf.open(QIODevice::WriteOnly));
    tf.write(QByteArray(4096, 'x'));
    tf.close();
    EXPECT_FALSE(openError(DbSettings{textPath, QStringLiteral("KTB7390")}).isEmpty());
    EXPECT_FALSE(openError(DbSettings{dir.path(), QStringLiteral("KTB7390")}).isEmpty());
    EXPECT_FALSE(openError(DbSettings{existing.path(), QString()}).isEmpty());
    EXPECT_EQ(fileHash(existing.path()), before);
}

// Failures while the program works are explained in Japanese; the engine's text is only a detail.
TEST(DataModule, EngineFailuresAreExplainedWithTheEngineTextAsADetailLine)
{
    SKIP_ON_SERVER();
    TempDatabase t;
    const auto failure = [&](const QString &sql) -> DbError {
        try {
            t.exec(sql);
        } catch (const DbError &e) {
            return e;
        }
        return DbError(QStringLiteral("no failure"));
    };
    const QString insert = QStringLiteral("INSERT INTO T_ConstructionInformation (ExecutionManagementNumber, Biko)"
                                          " VALUES (hex(randomblob(8)), hex(randomblob(20000)))");

    // Locked: another copy holds the file for writing.
    DataModule other(t.settings(), QStringLiteral("other_copy"));
    other.open();
    runQuery(other.db(), QStringLiteral("BEGIN EXCLUSIVE"));
    t.exec(QStringLiteral("PRAGMA busy_timeout = 50"));
    DbError e = failure(QStringLiteral("SELECT count(*) FROM T_ConstructionSitelog"));
    EXPECT_EQ(e.kind(), DbFailure::Locked);
    EXPECT_TRUE(e.text().startsWith(QStringLiteral("別のパソコン、または別に起動した工事日報管理がデータベースに書き込み中です。")))
        << e.text().toStdString();
    EXPECT_TRUE(e.text().endsWith(QStringLiteral("\n詳細: database is locked"))) << e.text().toStdString();
    runQuery(other.db(), QStringLiteral("ROLLBACK"));

    // Disk full: the file may not grow any more.
    t.exec(insert);
    const int pages = t.scalar(QStringLiteral("PRAGMA page_count")).toInt();
    t.exec(QStringLiteral("PRAGMA max_page_count = %1").arg(pages));
    e = failure(insert);
    EXPECT_EQ(e.kind(), DbFailure::DiskFull);
    EXPECT_TRUE(e.text().contains(QStringLiteral("空き容量"))) << e.text().toStdString();
    EXPECT_TRUE(e.text().contains(QStringLiteral("詳細: database or disk is full"))) << e.text().toStdString();

    // Damaged: a page that no longer decrypts is not a question of the password.
    for (int i = 0; i < 10; ++i)
        runQuery(other.db(), insert);
    {
        QFile f(t.path());
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        f.seek(f.size() - 4096 + 200);
        f.write(QByteArray(32, '\x11'));
    }
    e = failure(QStringLiteral("SELECT max(length(Biko)) FROM T_ConstructionInformation"));
    EXPECT_EQ(e.kind(), DbFailure::Damaged) << e.text().toStdString();
    EXPECT_FALSE(e.text().contains(QStringLiteral("パスワード"))) << e.text().toStdString();
}
