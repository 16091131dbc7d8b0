#pragma once
// Reading a cell of a laid-out page in a test: a missing cell fails the test with its text named
// and the test goes on with an empty cell, instead of the program ending on a null pointer.

#include "printing/layout.h"

#include <gtest/gtest.h>
#include <source_location>

inline printing::PlacedCell cellOf(const printing::Page &page, const QString &text,
                                   const std::source_location where = std::source_location::current())
{
    if (const printing::PlacedCell *cell = page.find(text))
        return *cell;
    ADD_FAILURE_AT(where.file_name(), int(where.line()))
        << "no cell with the text \"" << text.toStdString() << '"';
    return {};
}
