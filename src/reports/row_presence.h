#pragma once
// The answer of a "does this report have rows here?" routine. A failed query is its own answer, so a
// caller cannot read a database error as "no rows" (a save must stop on the former and go on after
// the latter). Deliberately not convertible to bool.

#include "common/prompter.h"

enum class RowPresence {
    Absent,   // the query ran and found no row
    Present,  // the query ran and found at least one row
    Failed,   // the query failed; the error has been shown to the user
};

