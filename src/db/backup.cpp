#include "db/backup.h"

#include "db/data_module.h"
#include "db/db.h"
#include "db/sqlcipher_driver.h"

#include <sqlcipher/sqlite3.h>

#include <cstring>
#include <optional>
#include <fcntl.h>

#include <QDir>
#include <QElapsedTimer>
#include <QThread>
#include <QFile>
#include <QFileInfo>
#include <QSqlQuery>
#include <QUuid>
#include <cerrno>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const QString AutoMark = QStringLiteral("_auto_");
const QString PartialSuffix = QStringLiteral(".partial");
// The verification's page cache, in KiB.
constexpr int VerifyCacheKiB = 8 * 1024;

void throwIfCancelled(const std::atomic<bool> *cancel)
{
    if (cancel && *cancel)
        throw DbError(QStringLiteral("バックアップを中止しました。"));
}

sqlite3 *engineHandle(const QSqlDatabase &db)
{
    const auto *driver = qobject_cast<const SqlCipherDriver *>(db.driver());
    return driver ? driver->connection() : nullptr;
}

// Holds a read lock on the database while alive: one step of a copy. Other copies of the program
// read and write meanwhile; one that wants to commit waits until the step ends, and a step that
// would begin while a commit waits waits for the commit.
class ReadLock {
public:
    explicit ReadLock(const QSqlDatabase &db) : db_(db)
    {
        runQuery(db_, QStringLiteral("BEGIN"));
        try {
            // The first read takes the lock (and rolls back what a writer that died left half done).
            runQuery(db_, QStringLiteral("SELECT count(*) FROM sqlite_master"));
            QSqlQuery q = runQuery(db_, QStringLiteral("PRAGMA data_version"));
            version_ = q.next() ? q.value(0).toLongLong() : -1;
        } catch (const DbError &) {
            end();
            throw;
        }
    }
    ~ReadLock() { end(); }
    ReadLock(const ReadLock &) = delete;
    ReadLock &operator=(const ReadLock &) = delete;
    // Changes whenever another connection has committed since the last lock.
    qint64 version() const { return version_; }

private:
    void end()
    {
        try {
            runQuery(db_, QStringLiteral("ROLLBACK"));
        } catch (const DbError &) {
            // Nothing was written in this transaction; ending it cannot lose anything.
        }
    }
    QSqlDatabase db_;
    qint64 version_ = -1;
};

// A failed write of the copy, told as what it is: a full disk in the words used for the database
// itself, anything else with the system's own text as the detail.
DbError writeFailure(const QString &shown, int error)
{
    if (error == ENOSPC || error == EDQUOT)
        return DbError::ofKind(
            DbFailure::DiskFull,
            QStringLiteral("ディスクの空き容量が足りないため、バックアップを書き込めません: %1\n"
                           "空き容量を増やしてから、もう一度お試しください。")
                .arg(shown));
    return DbError(QStringLiteral("バックアップを書き込めません: %1\n詳細: %2")
                       .arg(shown, QString::fromLocal8Bit(std::strerror(error ? error : EIO))));
}

// Writes all of `data` to the descriptor at `offset`; the system's error number when it cannot.
int writeAllAt(int fd, const char *data, qint64 size, qint64 offset)
{
    while (size > 0) {
        const ssize_t n = ::pwrite(fd, data, size_t(size), off_t(offset));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return n < 0 ? errno : ENOSPC;
        data += n;
        size -= n;
        offset += n;
    }
    return 0;
}

// Whether the copy holds `data` at `offset` already.
bool copyHolds(int fd, const char *data, qint64 size, qint64 offset, QByteArray &buffer)
{
    buffer.resize(size);
    qint64 done = 0;
    while (done < size) {
        const ssize_t n = ::pread(fd, buffer.data() + done, size_t(size - done), off_t(offset + done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += n;
    }
    return std::memcmp(buffer.constData(), data, size_t(size)) == 0;
}

// How the file is copied while others write: in steps of a read lock, each of about StepMs,
// with a pause of PauseMs between them in which waiting writers commit. A step that finds that
// someone committed since the pass began makes the pass count for nothing but the bytes it
// brought over: the next pass compares the copy with the file and rewrites only what differs.
// After SteppedPasses such passes a last one compares under one lock (a writer then waits for
// that comparison, not for a whole copy).
constexpr int StepMs = 25;
constexpr int PauseMs = 10;
constexpr int SteppedPasses = 3;
constexpr int ChunkBytes = 1 << 20;

// Copies the database file's bytes, as stored (encrypted), through the engine's own file handle:
// a second handle of this process on the file would drop the engine's locks when closed. The copy
// is of one committed state.
void copyFileInSteps(const QSqlDatabase &db, sqlite3 *handle, int out, const QString &shown,
                     const std::atomic<bool> *cancel)
{
    sqlite3_file *file = nullptr;
    if (sqlite3_file_control(handle, "main", SQLITE_FCNTL_FILE_POINTER, &file) != SQLITE_OK || !file
        || !file->pMethods)
        throw DbError(QStringLiteral("データベースファイルを読み込めません。"));
    QByteArray buffer(ChunkBytes, Qt::Uninitialized);
    QByteArray held;
    for (int pass = 0;; ++pass) {
        const bool oneLock = pass >= SteppedPasses;
        std::optional<qint64> version;
        bool changed = false;
        sqlite3_int64 size = 0;
        sqlite3_int64 offset = 0;
        do {
            throwIfCancelled(cancel);
            {
                const ReadLock lock(db);
                if (!version)
                    version = lock.version();
                else if (lock.version() != *version)
                    changed = true;
                if (file->pMethods->xFileSize(file, &size) != SQLITE_OK)
                    throw DbError(QStringLiteral("データベースファイルの大きさを読み取れません。"));
                QElapsedTimer step;
                step.start();
                while (offset < size && (oneLock || step.elapsed() < StepMs)) {
                    throwIfCancelled(cancel);
                    const int chunk = int(qMin<sqlite3_int64>(buffer.size(), size - offset));
                    const int rc = file->pMethods->xRead(file, buffer.data(), chunk, offset);
                    if (rc != SQLITE_OK)
                        throw DbError(failureFromEngineCode(rc),
                                      QStringLiteral("read error %1 at %2").arg(rc).arg(offset));
                    if (pass == 0 || !copyHolds(out, buffer.constData(), chunk, offset, held))
                        if (const int error = writeAllAt(out, buffer.constData(), chunk, offset))
                            throw writeFailure(shown, error);
                    offset += chunk;
                }
            }
            if (offset < size)
                QThread::msleep(PauseMs);
        } while (offset < size);
        // A database that shrank meanwhile leaves nothing of its old end in the copy.
        if (::ftruncate(out, off_t(size)) != 0)
            throw writeFailure(shown, errno);
        if (!changed)
            return;
    }
}

QString baseName(const QString &databasePath)
{
    return QFileInfo(databasePath).completeBaseName();
}

}  // namespace

QString backupFolder(const QString &databasePath)
{
    return QFileInfo(databasePath).absoluteDir().filePath(QStringLiteral("backup"));
}

QString defaultBackupPath(const QString &databasePath, const QDateTime &now)
{
    const QString stem = QDir(backupFolder(databasePath))
                             .filePath(baseName(databasePath) + now.toString(QStringLiteral("_yyyyMMdd_HHmmss")));
    QString path = stem + QStringLiteral(".db");
    // Two copies within one second (a backup, then a change of password) get apart.
    for (int n = 2; QFileInfo::exists(path); ++n)
        path = stem + QStringLiteral("_%1.db").arg(n);
    return path;
}

void verifyDatabaseFile(const QString &path, const QString &password, const std::atomic<bool> *cancel)
{
    DataModule copy(DbSettings{path, password},
                    QStringLiteral("verify_") + QUuid::createUuid().toString(QUuid::WithoutBraces));
    copy.open();
    auto *driver = qobject_cast<SqlCipherDriver *>(copy.db().driver());
    if (cancel && driver)
        driver->setCancelFlag(cancel);  // a running check ends with an error once *cancel is set
    // A bounded cache: the check may take longer on a large database, but it runs beside the
    // windows and must not take memory the size of the file from them.
    runQuery(copy.db(), QStringLiteral("PRAGMA cache_size = -%1").arg(VerifyCacheKiB));
    QSqlQuery q;
    try {
        q = runQuery(copy.db(), QStringLiteral("PRAGMA integrity_check"));
    } catch (const DbError &) {
        if (driver)
            driver->setCancelFlag(nullptr);
        throwIfCancelled(cancel);
        throw;
    }
    if (driver)
        driver->setCancelFlag(nullptr);
    QStringList findings;
    while (q.next())
        findings << q.value(0).toString();
    if (findings != QStringList{QStringLiteral("ok")})
        throw DbError::ofKind(DbFailure::Damaged, failureExplanation(DbFailure::Damaged) + QStringLiteral("\n詳細: ")
                                                      + findings.mid(0, 5).join(QStringLiteral("; ")));
}

void backupDatabase(const QSqlDatabase &db, const QString &password, const QString &target,
                    const std::atomic<bool> *cancel)
{
    sqlite3 *handle = engineHandle(db);
    if (!handle || !db.isOpen())
        throw DbError(QStringLiteral("データベースに接続されていません。"));
    const QString shown = QDir::toNativeSeparators(target);
    if (QFileInfo::exists(target))
        throw DbError(QStringLiteral("バックアップ先のファイルはすでにあります。上書きしません: %1").arg(shown));
    const QFileInfo info(target);
    // The copies hold a company's records: a folder made for them is its owner's alone, like them.
    const mode_t previousMask = ::umask(077);
    const bool folderMade = QDir().mkpath(info.absolutePath());
    ::umask(previousMask);
    if (!folderMade)
        throw DbError(QStringLiteral("バックアップのフォルダを作成できません: %1")
                          .arg(QDir::toNativeSeparators(info.absolutePath())));

    // Written under a temporary name; only a verified copy gets the final one. The copy holds a
    // lock on it while writing, so the clean-up of copies left by an interrupted run (which
    // takes only unlocked ones) never removes it under a running copy's feet.
    const QString partial = target + PartialSuffix;
    QFile::remove(partial);
    const int out = ::open(QFile::encodeName(partial).constData(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (out < 0)
        throw writeFailure(shown, errno);
    ::flock(out, LOCK_EX);
    try {
        copyFileInSteps(db, handle, out, shown, cancel);
        if (::fsync(out) != 0)
            throw writeFailure(shown, errno);
        verifyDatabaseFile(partial, password, cancel);
        throwIfCancelled(cancel);
        if (!QFile::rename(partial, target))
            throw DbError(QStringLiteral("バックアップに名前を付けられません: %1").arg(shown));
        ::close(out);
    } catch (...) {
        QFile::remove(partial);
        ::close(out);
        throw;
    }
}

QStringList removeStaleBackupCopies(const QString &databasePath)
{
    const QDir folder(backupFolder(databasePath));
    QStringList removed;
    for (const QString &name :
         folder.entryList({QStringLiteral("*") + PartialSuffix}, QDir::Files | QDir::Hidden)) {
        const QString path = folder.filePath(name);
        const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
        if (fd < 0)
            continue;
        // A copy still being written is locked by the program writing it.
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0 && QFile::remove(path))
            removed << path;
        ::close(fd);
    }
    // Folders made before copies were kept private get their owner's permissions alone too.
    if (folder.exists())
        ::chmod(QFile::encodeName(folder.path()).constData(), 0700);
    return removed;
}

QString dailyBackup(const QSqlDatabase &db, const QString &databasePath, const QString &password,
                    const QDateTime &now, int keep, const std::atomic<bool> *cancel)
{
    const QDir folder(backupFolder(databasePath));
    const QString prefix = baseName(databasePath) + AutoMark;
    // Copies left half-written by an interrupted run are of no use.
    removeStaleBackupCopies(databasePath);

    const QString today = prefix + now.toString(QStringLiteral("yyyyMMdd")) + QStringLiteral("_*.db");
    if (!folder.entryList({today}, QDir::Files).isEmpty())
        return QString();

    const QString target =
        folder.filePath(prefix + now.toString(QStringLiteral("yyyyMMdd_HHmmss")) + QStringLiteral(".db"));
    backupDatabase(db, password, target, cancel);

    // The names sort by date: the oldest automatic copies go first.
    QStringList copies = folder.entryList({prefix + QStringLiteral("*.db")}, QDir::Files, QDir::Name);
    while (copies.size() > keep)
        QFile::remove(folder.filePath(copies.takeFirst()));
    return target;
}
