#pragma once
// Copies of the database file: consistent (one committed state, taken while others go on writing),
// encrypted with the same password, written under a temporary name and given their final name
// only once they have been opened with the password and have passed the engine's integrity check.

#include <QDate>
#include <QDateTime>
#include <QSqlDatabase>
#include <QString>

#include <atomic>

// The folder beside the database where its copies go: "<folder of the database>/backup".
QString backupFolder(const QString &databasePath);

// The name of a copy made by hand at `now`: backup/<name>_yyyyMMdd_HHmmss.db beside the database
// (with _2, _3 … added when a copy of that second exists already).
QString defaultBackupPath(const QString &databasePath, const QDateTime &now);

// Copies the database open on `db` (encrypted with `password`) to `target`, which must not exist
// yet. Other copies of the program go on reading and writing meanwhile: the file is copied in
// short steps under a read lock, a commit waits for at most one step, and the copy is made again
// where someone committed meanwhile, until it is one committed state. The copy is readable
// by its owner only. Throws DbError (nothing left under `target`) when the database cannot be
// read, the target cannot be written, or the copy does not verify.
// With `cancel`, the copy stops (DbError, nothing left) once *cancel is true.
void backupDatabase(const QSqlDatabase &db, const QString &password, const QString &target,
                    const std::atomic<bool> *cancel = nullptr);

// Opens `path` with `password` and runs the engine's integrity check. Throws DbError unless the
// file opens, holds the program's tables and the check says "ok".
// The check's page cache is bounded (a few MiB), whatever the size of the file.
void verifyDatabaseFile(const QString &path, const QString &password, const std::atomic<bool> *cancel = nullptr);

// Removes the half-written copies (*.partial) in the backup folder that an interrupted backup or
// password change left behind, except any a running copy of the program is still writing, and
// makes the folder its owner's alone (0700). Returns the removed files. Run at every start.
QStringList removeStaleBackupCopies(const QString &databasePath);

// The automatic copy of the day: when the backup folder holds none of `today` yet, writes one
// (backup/<name>_auto_yyyyMMdd_HHmmss.db) and keeps only the newest `keep` automatic copies.
// Copies made by hand are never removed. Returns the new copy's path, or an empty text when
// today's copy existed already. Throws DbError as backupDatabase.
QString dailyBackup(const QSqlDatabase &db, const QString &databasePath, const QString &password,
                    const QDateTime &now, int keep = 14, const std::atomic<bool> *cancel = nullptr);
