#pragma once
// The program's command-line options. An option runs without a display and ends the program;
// without options the windows open. Each option is one line of the table in command_line.cpp:
// its name, what it takes, one line of help and the routine that runs it.

#include "db/data_module.h"

#include <QString>
#include <QStringList>
#include <optional>

struct CommandLineOption {
    const char *name;      // "--init-db"
    const char *argument;  // what follows it, as the help shows it ("<ファイル>"), or "" for nothing
    const char *help;      // one line for --help
    // Runs the option with the arguments after its name; returns the program's exit code.
    // Messages go to standard output / standard error. The database in use is settingsInUse().
    int (*run)(const QStringList &arguments);
    // Whether it draws text (fonts need a GUI application; it runs on the offscreen platform when
    // there is no display).
    bool drawsText = false;
};

// The database settings from the environment beside this executable (SITELOG_DB,
// SITELOG_DB_PASSWORD). Throws DbError for a setting that cannot be read.
DbSettings settingsInUse();

// The options the program knows, in the order --help lists them.
const QList<CommandLineOption> &commandLineOptions();

// The text of --help: usage, the options, the settings and the database in use.
QString helpText();
// The text of --version.
QString versionText();

// Runs the option given on the command line and returns its exit code; nullopt when there is
// none and the windows are to open. An unknown option is an error (exit code 2).
std::optional<int> runCommandLine(int argc, char **argv);

// False (after saying so on standard error) when there is no desktop session to open the windows
// in; Qt would otherwise stop with its own message about the platform plugin.
bool displayAvailable();
