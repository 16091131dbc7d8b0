#pragma once
// The report search's own index: one row per report in T_ReportSearch with the report's searchable
// fields in folded form (search_text.h). Neither engine has a fitting index for substrings of
// Japanese text in every version this program meets, so the program keeps this one itself. Every
// write of a report updates its row in the same transaction; a database written by an earlier
// version (or copied without the table's rows) gets the missing rows when it is opened.

#include <QDate>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <functional>

// Writes the index row of one report from what is stored now (its header and its labour lists);
// removes the row when the report is gone. A step of the caller's transaction. Throws DbError.
void indexReport(const QSqlDatabase &db, int nikkeiId);
// Removes the index row of a report / of every report of a project. Throw DbError.
void unindexReport(const QSqlDatabase &db, int nikkeiId);
void unindexProject(const QSqlDatabase &db, const QString &projectNumber);

// Whether the index has a row for every report and none for a report that is gone (counted, so
// quick). False too when the table is missing. Throws DbError.
bool searchIndexComplete(const QSqlDatabase &db);

// Creates the table when missing, removes rows of reports that are gone and writes the rows of
// reports that have none, in one transaction. `progress(done, total)` is called now and then;
// when it returns false the work stops and nothing is kept (the result is then false). Gives the
// number of rows written through `written` when given. Throws DbError (nothing kept).
bool buildSearchIndex(const QSqlDatabase &db, const std::function<bool(int done, int total)> &progress = {},
                      int *written = nullptr);

// The document id of a report in the file's full-text index: its day above, its id below, so that
// the index lists reports by day and id.
qint64 searchDocumentId(const QDate &day, int nikkeiId);
// Character pairs (search_text.h) as the words of the file's full-text index, sorted, blank between;
// with `prefix`, each as the start of a word (a search text of one character).
QString searchPairsAsWords(const QStringList &pairs, bool prefix = false);
