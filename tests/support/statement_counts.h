#pragma once
// How a count of the statements a connection sent reads in a test's failure message.

#include "db/db.h"

#include <QString>
#include <string>

inline std::string describe(const StatementCounts &c)
{
    return QStringLiteral("%1 run, %2 prepared, %3 released, %4 begin/commit")
        .arg(c.run)
        .arg(c.prepared)
        .arg(c.released)
        .arg(c.transactions)
        .toStdString();
}
