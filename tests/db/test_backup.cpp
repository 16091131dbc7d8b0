// Copies of the database and a change of its password: a copy opens with the password and passes
// the integrity check, or there is no file under its name; automatic copies are one a day and the
// newest fourteen; after a new password the old one no longer opens the file.

#include "db/backup.h"
#include "db/data_module.h"
#include "db/db.h"
#include "db/rekey.h"
#include "support/file_checks.h"
#include "support/temp_database.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {
const QString Password = QStringLiteral("KTB7390");

void addProjects(TempDatabase &t, int count)
{
    Transaction tx(t.db());
    for (int i = 0; i < count; ++i)
        t.exec(QStringLiteral("INSERT INTO T_ConstructionInformation (ExecutionManagementNumber, Biko) VALUES (?, ?)"),
               {QStringLiteral("P-%1").arg(i, 4, 10, QLatin1Char('0')), QString(300, QChar(0x5099))});
    tx.commit();
}

int projectsIn(const QString &path, const QString &password)
{
    DataModule m(DbSettings{path, password}, QStringLiteral("count_check"));
    m.open();
    QSqlQuery q = runQuery(m.db(), QStringLiteral("SELECT count(*) FROM T_ConstructionInformation"));
    return q.next() ? q.value(0).toInt() : -1;
}

QString openError(const QString &path, const QString &password)
{
    try {
        projectsIn(path, password);
    } catch (const DbError &e) {
        return e.text();
    }
    return QString();
}

QStringList filesIn(const QString &folder)
{
    return QDir(folder).entryList(QDir::Files, QDir::Name);
}
}  // namespace

TEST(Backup, ACopyIsEncryptedVerifiedAndOwnedByItsUserOnly)
{
    SKIP_ON_SERVER();
    TempDatabase t;
    addProjects(t, 500);
    const QString target = defaultBackupPath(t.path(), QDateTime(QDate(2024, 5, 7), QTime(18, 30, 5)));
    EXPECT_EQ(target, t.folder() + QStringLiteral("/backup/Sitelog_DB_20240507_183005.db"));

    backupDatabase(t.db(), Password, target);
    EXPECT_EQ(filesIn(t.folder() + QStringLiteral("/backup")), QStringList{"Sitelog_DB_20240507_183005.db"})
        << "no temporary file is left";
    EXPECT_NO_THROW(verifyDatabaseFile(target, Password));
    EXPECT_EQ(projectsIn(target, Password), 500);
    EXPECT_TRUE(openError(target, QStringLiteral("guess")).contains(QStringLiteral("パスワードが違う")));
    QFile f(target);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_FALSE(f.readAll().contains("P-0001")) << "the copy must stay encrypted";
    EXPECT_FALSE(QFile::permissions(target) & (QFileDevice::ReadOther | QFileDevice::ReadGroup));

    // An existing file is never overwritten.
    const QByteArray before = fileChecksum(target);
    EXPECT_THROW(backupDatabase(t.db(), Password, target), DbError);
    EXPECT_EQ(fileChecksum(target), before);
    // The program goes on working with its database.
    EXPECT_NO_THROW(t.exec(QStringLiteral("INSERT INTO T_ConstructionInformation (ExecutionManagementNumber) VALUES ('X')")));
}

TEST(Backup, NothingIsLeftUnderTheNameWhenTheCopyCannotBeTakenOrDoesNotVerify)
{
    SKIP_ON_SERVER();
    TempDatabase t;
    addProjects(t, 500);
    const QString target = t.folder() + QStringLiteral("/backup/copy.db");

    // Another copy is in the middle of a save: the copy is taken beside it, of what was committed.
    DbSettings settings = t.settings();
    DataModule other(settings, QStringLiteral("other_writer"));
    other.open();
    runQuery(other.db(), QStringLiteral("BEGIN IMMEDIATE"));
    runQuery(other.db(), QStringLiteral("INSERT INTO T_ConstructionInformation (ExecutionManagementNumber) VALUES ('W')"));
    runQuery(t.db(), QStringLiteral("PRAGMA busy_timeout = 100"));
    backupDatabase(t.db(), Password, target);
    EXPECT_EQ(projectsIn(target, Password), 500);
    QFile::remove(target);
    runQuery(other.db(), QStringLiteral("ROLLBACK"));

    // Another copy holds the file for longer than the wait (it is writing the file itself): the
    // backup waits, then gives up with the reason, and leaves nothing.
    runQuery(other.db(), QStringLiteral("BEGIN EXCLUSIVE"));
    try {
        backupDatabase(t.db(), Password, target);
        ADD_FAILURE() << "copied while another copy was writing the file";
    } catch (const DbError &e) {
        EXPECT_EQ(e.kind(), DbFailure::Locked) << e.text().toStdString();
    }
    runQuery(other.db(), QStringLiteral("ROLLBACK"));
    EXPECT_TRUE(filesIn(t.folder() + QStringLiteral("/backup")).isEmpty());

    // A page in the middle of the file is damaged: the copy does not pass the check.
    {
        QFile f(t.path());
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        ASSERT_GT(f.size(), 20 * 4096);
        // A page of the projects' rows, near the end (the first pages hold the empty tables' and
        // indexes' roots, whose number grows with the schema).
        f.seek(f.size() - 3 * 4096 + 100);
        f.write(QByteArray(64, '\x5a'));
    }
    try {
        backupDatabase(t.db(), Password, target);
        ADD_FAILURE() << "a damaged copy was kept";
    } catch (const DbError &e) {
        EXPECT_EQ(e.kind(), DbFailure::Damaged) << e.text().toStdString();
        EXPECT_TRUE(e.text().contains(QStringLiteral("壊れています"))) << e.text().toStdString();
    }
    EXPECT_TRUE(filesIn(t.folder() + QStringLiteral("/backup")).isEmpty());
}

TEST(Backup, OneAutomaticCopyADayAndTheNewestFourteenKept)
{
    SKIP_ON_SERVER();
    TempDatabase t;
    addProjects(t, 3);
    const QString folder = t.folder() + QStringLiteral("/backup");
    ASSERT_TRUE(QDir().mkpath(folder));
    // Sixteen older automatic copies, one made by hand, one left half-written by a crash.
    for (int day = 1; day <= 16; ++day) {
        QFile f(folder + QStringLiteral("/Sitelog_DB_auto_202405%1_070000.db").arg(day, 2, 10, QLatin1Char('0')));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    for (const char *name : {"/Sitelog_DB_20240401_120000.db", "/Sitelog_DB_auto_20240520_070000.db.partial"}) {
        QFile f(folder + QLatin1String(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }

    const QDateTime morning(QDate(2024, 5, 20), QTime(8, 15, 0));
    const QString made = dailyBackup(t.db(), t.path(), Password, morning);
    EXPECT_EQ(made, folder + QStringLiteral("/Sitelog_DB_auto_20240520_081500.db"));
    EXPECT_EQ(projectsIn(made, Password), 3);
    // Later the same day: nothing new.
    EXPECT_TRUE(dailyBackup(t.db(), t.path(), Password, morning.addSecs(3600)).isEmpty());

    QStringList expected{QStringLiteral("Sitelog_DB_20240401_120000.db")};
    for (int day = 4; day <= 16; ++day)
        expected << QStringLiteral("Sitelog_DB_auto_202405%1_070000.db").arg(day, 2, 10, QLatin1Char('0'));
    expected << QStringLiteral("Sitelog_DB_auto_20240520_081500.db");
    EXPECT_EQ(filesIn(folder), expected);
}

TEST(Rekey, TheNewPasswordOpensTheFileAndTheOldOneNoLonger)
{
    SKIP_ON_SERVER();
    TempDatabase t;
    addProjects(t, 200);
    EXPECT_THROW(rekeyDatabase(t.db(), QString()), DbError);
    rekeyDatabase(t.db(), QStringLiteral("新しい-Pass 7"));
    // The open connection works on.
    t.exec(QStringLiteral("INSERT INTO T_ConstructionInformation (ExecutionManagementNumber) VALUES ('after')"));

    EXPECT_EQ(projectsIn(t.path(), QStringLiteral("新しい-Pass 7")), 201);
    EXPECT_NO_THROW(verifyDatabaseFile(t.path(), QStringLiteral("新しい-Pass 7")));
    EXPECT_TRUE(openError(t.path(), Password).contains(QStringLiteral("パスワードが違う")));
}
