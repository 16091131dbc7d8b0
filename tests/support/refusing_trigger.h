#pragma once
// Makes the database itself refuse a kind of statement on a table, so tests can fail a write in the
// middle of a bigger operation for real: after `allowed` rows have passed, every further row of
// `event` ("INSERT", "UPDATE" or "DELETE") on `table` is refused with `message`.
// Works on both engines (a trigger in SQLite's or PostgreSQL's own form).

#include <QString>

class TempDatabase;

// Gives the refusal's name, for ending it with allowRowsAgain.
QString refuseRows(TempDatabase &t, const QString &table, const QString &event, int allowed = 0,
                   const QString &message = QStringLiteral("refused"));
void allowRowsAgain(TempDatabase &t, const QString &refusal, const QString &table);
