#pragma once
// Moving an office's data between engines: every row of one database into an empty other one
// (the encrypted file to a PostgreSQL server, or back), keeping the report ids.

#include "db/data_module.h"

#include <functional>

// Copies every row of `from` into `to`: the report tables, the photos, and the phone page's
// accounts and save records (their tables made on the target when missing). The target is a new or empty database: a file that does
// not exist yet is created; a server database without the program's tables gets them. Everything
// is written in one transaction on the target, and the row counts of every table are compared
// before it commits; on any failure nothing is left on the target (a file created for the copy is
// removed). `progress` hears of each table as it is copied: now and then with the rows copied so
// far (`done` false), and once with its count when the table is complete (`done` true). Throws
// DbError with a clear message.
using CopyProgress = std::function<void(const QString &table, qint64 rows, bool done)>;
void copyDatabase(const DbSettings &from, const DbSettings &to, const CopyProgress &progress = {});
