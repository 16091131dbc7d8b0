#pragma once
// Changing the password that encrypts the database file.

#include <QSqlDatabase>
#include <QString>

// Re-encrypts the database open on `db` with `newPassword`: every page is rewritten in one
// transaction, so an interruption leaves the file under the old password. The connection stays
// open and works on under the new one. Throws DbError; an empty password is refused (it would
// leave the file unencrypted).
void rekeyDatabase(const QSqlDatabase &db, const QString &newPassword);
