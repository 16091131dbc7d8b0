#pragma once
// Where the program finds what it ships beside itself (the print fonts, the weather pictures) and
// where its database lives when no setting names one.
//
// Two layouts are known, both found relative to the executable, never by a path fixed at build
// time, so the build tree, an installed package and a package unpacked into any folder all work:
//   build tree:   <bin>/sitelog, <bin>/fonts, <bin>/天気, database <bin>/DB/Sitelog_DB.db
//   installed:    <prefix>/bin/sitelog, <prefix>/share/sitelog/{fonts,天気},
//                 database in the user's data folder (~/.local/share/sitelog/Sitelog_DB.db)
#include <QString>

namespace ProgramPaths {

// The folder of the executable (the running application's, else the current folder).
QString executableDir();

// True when the executable sits in an installed layout: <prefix>/bin with <prefix>/share/sitelog.
bool runsInstalled(const QString &exeDir);

// The existing folder `name` (for example "fonts") among the program's files, or an empty string.
QString resourceDir(const QString &name);

// An extra folder searched before the program's own places (the tests, whose executables live
// apart from the program's files, point it at the build's program folder).
void addResourceRoot(const QString &dir);

// The database file used when SITELOG_DB is not set.
QString defaultDatabasePath(const QString &exeDir);

}  // namespace ProgramPaths
