// What interrupted copies leave behind, and honest messages about the file and the disk: stale
// half-written backups are removed at the next start (unless a running copy writes them), the
// backup folder is its owner's alone, a new --copy-db target gets its name only when complete, a
// full disk is told as such, and a file that vanished or was replaced under the program is named.
#include "db/backup.h"
#include "db/data_module.h"
#include "db/database_copy.h"
#include "db/db.h"
#include "support/file_checks.h"
#include "support/temp_database.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
const QString Password = QStringLiteral("KTB7390");

void writeFile(const QString &path, const QByteArray &content)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(content);
}

int modeOf(const QString &path)
{
    struct stat st {};
    ::stat(QFile::encodeName(path).constData(), &st);
    return int(st.st_mode & 0777);
}

DbError failureOf(TempDatabase &t, const QString &sql)
{
    try {
        t.exec(sql);
    } catch (const DbError &e) {
        return e;
    }
    return DbError(QStringLiteral("no failure"));
}
}  // namespace

TEST(Leftovers, StaleHalfWrittenBackupsGoAtTheNextStartButNotOneBeingWritten)
{
    SKIP_ON_SERVER();
    TempDatabase t;
    const QString folder = backupFolder(t.path());
    ASSERT_TRUE(QDir().mkpath(folder));
    ::chmod(QFile::encodeName(folder).constData(), 0755);  // as earlier versions made it
    const QString killedBackup = folder + QStringLiteral("/Sitelog_DB_20240507_183005.db.partial");
    const QString killedAuto = folder + QStringLiteral("/Sitelog_DB_auto_20240507_080000.db.partial");
    const QString running = folder + QStringLiteral("/Sitelog_DB_20240508_090000.db.partial");
    const QString kept = folder + QStringLiteral("/Sitelog_DB_20240506_120000.db");
    for (const QString &p : {killedBackup, killedAuto, running, kept})
        writeFile(p, QByteArray(8192, 'x'));
    // Another copy of the program is writing this one: it holds the file's lock.
    const int writer = ::open(QFile::encodeName(running).constData(), O_RDWR);
    ASSERT_GE(writer, 0);
    ASSERT_EQ(::flock(writer, LOCK_EX), 0);

    const QStringList removed = removeStaleBackupCopies(t.path());
    EXPECT_EQ(removed.size(), 2);
    EXPECT_FALSE(QFile::exists(killedBackup));
    EXPECT_FALSE(QFile::exists(killedAuto));
    EXPECT_TRUE(QFile::exists(running)) << "a copy being written is left alone";
    EXPECT_TRUE(QFile::exists(kept));
    EXPECT_EQ(modeOf(folder), 0700);
    ::close(writer);
    EXPECT_EQ(removeStaleBackupCopies(t.path()), QStringList{running}) << "once its writer is gone";
}

TEST(Leftovers, ANewBackupFolderIsItsOwnersAlone)
{
    SKIP_ON_SERVER();
    TempDatabase t;
    const QString target = defaultBackupPath(t.path(), QDateTime(QDate(2024, 5, 7), QTime(18, 30, 5)));
    backupDatabase(t.db(), Password, target);
    EXPECT_EQ(modeOf(backupFolder(t.path())), 0700);
    EXPECT_EQ(modeOf(target), 0600);
}

TEST(Leftovers, ANewCopyTargetGetsItsNameOnlyWhenEveryRowIsIn)
{
    SKIP_ON_SERVER();
    TempDatabase source;
    source.exec(
        QStringLiteral("INSERT INTO T_ConstructionInformation (ExecutionManagementNumber) VALUES ('P-1')"));
    QTemporaryDir dir;
    DbSettings target;
    target.path = dir.filePath(QStringLiteral("copy.db"));
    target.password = Password;
    bool targetSeenEarly = false;
    copyDatabase(source.settings(), target, [&](const QString &, qint64, bool) {
        targetSeenEarly = targetSeenEarly || QFile::exists(target.path);
    });
    EXPECT_FALSE(targetSeenEarly) << "a copy killed on the way must leave no database under the name";
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{"copy.db"});
    DataModule copy(target, QStringLiteral("copy_check"));
    copy.open();
    QSqlQuery q = runQuery(copy.db(), QStringLiteral("SELECT count(*) FROM T_ConstructionInformation"));
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.value(0).toInt(), 1);
}

TEST(Leftovers, ABackupOnAFullDiskSaysTheDiskIsFull)
{
    SKIP_ON_SERVER();
    TempDatabase t;
    for (int i = 0; i < 40; ++i)
        t.exec(QStringLiteral("INSERT INTO T_ConstructionInformation (ExecutionManagementNumber, Biko)"
                              " VALUES (hex(randomblob(8)), hex(randomblob(20000)))"));
    // A small file system of its own, where there is room for less than the copy.
    QTemporaryDir small;
    if (::mount("tmpfs", QFile::encodeName(small.path()).constData(), "tmpfs", 0, "size=256k") != 0)
        GTEST_SKIP() << "no right to mount a small file system here";
    struct Unmount {
        QString path;
        ~Unmount() { ::umount(QFile::encodeName(path).constData()); }
    } unmount{small.path()};
    const QString target = small.filePath(QStringLiteral("backup/copy.db"));
    try {
        backupDatabase(t.db(), Password, target);
        ADD_FAILURE() << "the copy fitted";
    } catch (const DbError &e) {
        EXPECT_EQ(e.kind(), DbFailure::DiskFull);
        EXPECT_TRUE(
            e.text().startsWith(QStringLiteral("ディスクの空き容量が足りないため、バックアップを書き込めません")))
            << e.text().toStdString();
        EXPECT_FALSE(e.text().contains(QStringLiteral("Unknown error"))) << e.text().toStdString();
    }
    EXPECT_EQ(QDir(small.filePath(QStringLiteral("backup"))).entryList(QDir::Files), QStringList())
        << "nothing left";
}

TEST(FileGone, ADeletedMovedOrReplacedFileIsToldByNameAndNothingIsWrittenToAReplacement)
{
    SKIP_ON_SERVER();
    const QString insert =
        QStringLiteral("INSERT INTO T_ConstructionInformation (ExecutionManagementNumber) VALUES ('NEW')");
    {
        // Moved away: told; moved back, work goes on.
        TempDatabase t;
        const QString aside = t.path() + QStringLiteral(".aside");
        ASSERT_TRUE(QFile::rename(t.path(), aside));
        const DbError e = failureOf(t, insert);
        EXPECT_EQ(e.kind(), DbFailure::FileGone) << e.text().toStdString();
        EXPECT_TRUE(e.text().contains(QStringLiteral("削除、移動、または別のファイルに置き換えられた")))
            << e.text().toStdString();
        EXPECT_TRUE(e.text().contains(QStringLiteral("ファイル「%1」がありません").arg(t.path())))
            << e.text().toStdString();
        EXPECT_FALSE(e.text().contains(QStringLiteral("読み取り専用"))) << e.text().toStdString();
        ASSERT_TRUE(QFile::rename(aside, t.path()));
        EXPECT_NO_THROW(t.exec(insert));
    }
    {
        // Replaced by another file (a backup put in its place): told, and the other file stays as it is.
        TempDatabase t;
        TempDatabase other;
        ASSERT_TRUE(QFile::rename(t.path(), t.path() + QStringLiteral(".old")));
        ASSERT_TRUE(QFile::copy(other.path(), t.path()));
        const QByteArray before = fileChecksum(t.path());
        const DbError e = failureOf(t, insert);
        EXPECT_EQ(e.kind(), DbFailure::FileGone) << e.text().toStdString();
        EXPECT_TRUE(e.text().contains(QStringLiteral("別のファイルに置き換わっています")))
            << e.text().toStdString();
        EXPECT_TRUE(e.text().contains(t.path())) << e.text().toStdString();
        EXPECT_EQ(fileChecksum(t.path()), before) << "nothing written to the replacement";
    }
}
