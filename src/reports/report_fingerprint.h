#pragma once
// What a report looked like when the editor loaded it, as a short digest of its stored header and
// all its detail rows. Offices that share one database on a server can have two people on the same
// report: before a save writes anything, the save compares the stored report with the digest taken
// at load, so nobody overwrites a colleague's changes without being asked, and a report that
// someone deleted is not silently written back.

#include <QByteArray>
#include <QSqlDatabase>

// The digest of report `nikkeiId` as stored now; an empty array when the report no longer exists.
// Inside a transaction on the server the report's row stays locked until the transaction ends, so
// the digest stays true for the rest of the save. Throws DbError.
QByteArray reportFingerprint(const QSqlDatabase &db, int nikkeiId);
