#pragma once
// An installed program keeps its database in the user's data folder and makes it on the first
// start, so a new user gets a working program from the desktop menu without a command.
#include <QString>

class Prompter;
struct DbSettings;

// Creates the database at `settings` when it is the installed program's default place (SITELOG_DB
// not set) and no file is there yet, and tells the user where it is. Returns false (after saying
// why) when it could not be created; true otherwise, including when nothing had to be done.
bool createDatabaseOnFirstStart(const DbSettings &settings, const QString &exeDir, Prompter &prompter);
