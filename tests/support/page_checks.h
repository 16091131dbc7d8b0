#pragma once
// Reading a cell of a laid-out page in a test: a missing cell fails the test with its text named
// and the test goes on with an empty cell, instead of the program ending on a null pointer. The
// caller's file and line come from the compiler's builtins (the sanitizer build's clang 14 has no
// std::source_location).

#include "printing/layout.h"

#include <gtest/gtest.h>

inline printing::PlacedCell cellOf(const printing::Page &page, const QString &text,
                                   const char *file = __builtin_FILE(), int line = __builtin_LINE())
{
    if (const printing::PlacedCell *cell = page.find(text))
        return *cell;
    ADD_FAILURE_AT(file, line)
        << "no cell with the text \"" << text.toStdString() << '"';
    return {};
}
