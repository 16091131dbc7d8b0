#pragma once
// sitelog --backup [FILE]: a verified, encrypted copy of the database, by default in the
// "backup" folder beside it, named with the date and time.

#include <QString>
#include <optional>

struct DbSettings;

// The settings of the database file the maintenance commands work on; DbError when the settings
// cannot be read or name a database server.
DbSettings fileSettings(const QString &exeDir);

// The copy's file when the command line asks for a backup: the text after --backup (an empty
// text for the default name). Nothing when it does not ask.
std::optional<QString> backupRequest(int argc, char **argv);

// Writes a copy of the database file the settings name (SITELOG_DB, SITELOG_DB_PASSWORD, or the
// default beside the executable in `exeDir`) and says where on standard output; failures go to
// standard error. Exit code.
int runBackupCommand(const QString &exeDir, const QString &target);
