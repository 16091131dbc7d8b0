#pragma once
// sitelog --backup [FILE]: a verified, encrypted copy of the database, by default in the
// "backup" folder beside it, named with the date and time.

#include <QString>
#include <optional>

struct DbSettings;

// The copy's file when the command line asks for a backup: the text after --backup (an empty
// text for the default name). Nothing when it does not ask.
std::optional<QString> backupRequest(int argc, char **argv);

// Writes the copy and says where on standard output; failures go to standard error. Exit code.
int runBackupCommand(const DbSettings &settings, const QString &target);
