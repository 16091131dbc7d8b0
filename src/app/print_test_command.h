#pragma once
// `sitelog --print-test FILE`: writes a one-page PDF in the printouts' fonts, to check without
// windows that printing works where the program is installed and which fonts it prints with.

#include <QStringList>

// Runs the option with the arguments after its name; returns the exit code.
int printTestOption(const QStringList &arguments);
