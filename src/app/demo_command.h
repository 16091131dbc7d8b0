#pragma once
// `sitelog --demo-db [--years N] [--sites M]`: creates a new database with sample data at the
// configured place (never over an existing file) and ends, without a display.

#include <QStringList>

// Runs the option with the arguments after its name; returns the exit code.
int demoDbOption(const QStringList &arguments);
