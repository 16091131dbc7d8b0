#pragma once
// Bringing a database made by an earlier version up to date from the command line: the indexes
// and tables this version adds and the report search index in its current form. `--upgrade-db`
// runs it; `--serve` and `--copy-db` run it too, since the phone page's saves and the copy's
// searches need the search index tables.

#include "db/data_module.h"

#include <QString>
#include <functional>

// One line of progress, without its line end.
using UpgradeLine = std::function<void(const QString &line)>;

// Whether the open database lacks something of this version (an index, the report search index
// or rows of it). Throws DbError.
bool databaseUpgradeNeeded(const QSqlDatabase &db);

// Brings the open database of `module` up to date, telling each step through `line` as it begins
// (adding indexes to a large database takes minutes). Gives the number of search index rows
// written. Throws DbError when it cannot: a read-only file, a server role that may not create
// tables (nothing is then changed by the step that failed).
int upgradeOpenDatabase(DataModule &module, const UpgradeLine &line);

// What the phone page's server does before it starts: opens the database of `settings` and, when
// it lacks something of this version, brings it up to date with progress lines. False when it
// cannot, with what to do in `refusal` (the server then does not start).
bool prepareDatabaseForServing(const DbSettings &settings, const UpgradeLine &line, QString *refusal);
