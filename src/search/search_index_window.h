#pragma once
// Bringing the report search's index up to date when the program opens a database that lacks it
// (made or last written by an earlier version, or copied without it), with a progress window.

#include <QSqlDatabase>

class Prompter;
class QWidget;

// Quick when the index is complete. Otherwise builds the missing rows, showing progress with 中止;
// a cancelled or failed build keeps nothing and says that the search may miss reports until the
// next start. True when the index is complete afterwards.
bool prepareSearchIndex(const QSqlDatabase &db, Prompter &prompter, QWidget *parent = nullptr);
