#pragma once
// The accounts of the phone page: a user name and a slow, salted password hash (libsodium's
// Argon2id string form, which carries its own salt and cost). Passwords never reach the database
// or a log in clear.

#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <optional>

// The hash of a password, for storing; verifying it against a later entry. Throws
// std::runtime_error when the machine lacks the memory the hash needs.
QString hashPassword(const QString &password);
bool verifyPassword(const QString &hash, const QString &password);

// Why a user name cannot be used, or "" when it can: 1 to 40 characters, no control characters,
// no blanks at either end.
QString userNameFault(const QString &name);

// Why a password cannot be used for `userName`, or "" when it can: shorter than 8 characters,
// or easy to guess by the strength estimate of zxcvbn (common passwords and words, sequences,
// keyboard rows, repeats, dates, the user's own name) below about a billion guesses.
QString passwordFault(const QString &password, const QString &userName);

// Creates the account table when it is missing. Throws DbError.
void ensureAccountTables(const QSqlDatabase &db);

// False when the name is taken. Throws DbError.
bool addUser(const QSqlDatabase &db, const QString &name, const QString &password);
// False when there is no such user. Throws DbError.
bool removeUser(const QSqlDatabase &db, const QString &name);
// The user names, ascending. Throws DbError.
QStringList listUsers(const QSqlDatabase &db);
// The stored hash of a user, or nothing. Throws DbError.
std::optional<QString> passwordHashOf(const QSqlDatabase &db, const QString &name);
