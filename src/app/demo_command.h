#pragma once
// `sitelog --demo-db [--years N] [--sites M]`: creates a new database with sample data at the
// configured path (never over an existing file) and ends, without a display.

// Runs the command when the arguments ask for it and returns its exit code; returns -1 when they
// do not, so start-up goes on as usual.
int runDemoDbCommand(int argc, char **argv);
