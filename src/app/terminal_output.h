#pragma once
// What the command-line options print: UTF-8 text written and flushed at once, so that progress
// lines and messages appear in order even when standard output is a pipe.

#include <QString>

namespace terminal {
void out(const QString &text);  // standard output
void err(const QString &text);  // standard error
}  // namespace terminal
