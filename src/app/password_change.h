#pragma once
// sitelog --change-password: re-encrypts the database with a new password, after a verified
// backup. The new password is asked twice on the terminal, never echoed and never taken from the
// command line.

#include <QString>
#include <QStringList>
#include <functional>

// Asks for one line without showing what is typed; false when there is no more input.
using PasswordQuestion = std::function<bool(const QString &prompt, QString *answer)>;

// Reads from the terminal with echo off; without a terminal (a script), one line of standard input.
bool askPasswordOnTerminal(const QString &prompt, QString *answer);

// The whole change for the database file of the settings (fileSettings(exeDir)): open with the
// current password, write a backup, ask the new
// password twice, re-encrypt, and check that the file opens with the new password. Messages go
// to standard output and standard error. Exit code: 0 when changed, 1 otherwise (the file then
// keeps its old password).
int runPasswordChange(const QString &exeDir, const PasswordQuestion &ask = askPasswordOnTerminal);

// The option --change-password of the command line (it takes no arguments: a password is never
// given on the command line).
int changePasswordOption(const QStringList &arguments);
