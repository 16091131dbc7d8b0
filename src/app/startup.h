#pragma once
// Opening the database when the program starts, and the day's automatic backup after it.

#include <memory>

class DailyBackupTask;
class DataModule;
class Prompter;

// Opens the database and tells the user what is wrong, if anything: an error when it cannot be
// opened (the program still starts, with an empty project list), a notice when it can be read but
// not written. True when the database is open.
bool openDatabaseAtStartup(DataModule &dataModule, Prompter &prompter);

// Starts the day's automatic copy of an open, writable database file beside the windows (call it
// once the first window shows); a failure is told through `prompter` when the copy ends. Keep
// the task while the program runs: destroying it abandons a copy still being made. Null when no
// copy is to be made here (a server, a read-only file, no database).
std::unique_ptr<DailyBackupTask> startDailyBackup(DataModule &dataModule, Prompter &prompter);
