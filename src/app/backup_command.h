#pragma once
// sitelog --backup [FILE]: a verified, encrypted copy of the database, by default in the
// "backup" folder beside it, named with the date and time.

#include <QString>
#include <QStringList>

struct DbSettings;

// The settings of the database file the maintenance commands work on; DbError when the settings
// cannot be read or name a database server.
DbSettings fileSettings(const QString &exeDir);

// The option --backup [FILE] of the command line.
int backupOption(const QStringList &arguments);

// Writes a copy of the database file the settings name (SITELOG_DB, SITELOG_DB_PASSWORD, or the
// default beside the executable in `exeDir`) and says where on standard output; failures go to
// standard error. Exit code.
int runBackupCommand(const QString &exeDir, const QString &target);
