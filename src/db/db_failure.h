#pragma once
// What went wrong with the database file, told in words the site office understands. The
// engine's own text (English, technical) is kept, but only as a detail line under the
// explanation.

#include <QString>

enum class DbFailure {
    Other,              // anything the explanations below do not cover: the engine's text alone
    Locked,             // another copy of the program (or another PC) is writing
    ReadOnly,           // the file or its folder cannot be written
    DiskFull,           // no room left on the disk
    Damaged,            // malformed or cut short; a backup is needed
    WrongKeyOrNotDb,    // the password does not decrypt it, or it is not a database at all
    NotProgramDatabase, // a database, but without this program's tables
    EmptyFile,          // zero bytes
    FileGone,           // the open file was deleted, moved away or replaced by another file
    ConnectionLost,     // the connection to the database server broke (restart, network, idle timeout)
};

// The kind of failure a result code of the engine (primary or extended) stands for.
DbFailure failureFromEngineCode(int code);

// The Japanese explanation of a failure; empty for Other.
QString failureExplanation(DbFailure kind);

// The text shown to the user: the explanation, then the engine's text as a detail line. For
// Other, the engine's text alone.
QString explainedText(DbFailure kind, const QString &engineText);
