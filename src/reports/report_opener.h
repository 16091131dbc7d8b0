#pragma once
// Opens one report of any project in the editor, from a window that is not the project's report
// list (the labour duplicate list): the project's report list is read, the report made current,
// and the editor runs modally on it.

#include <QSqlDatabase>
#include <QString>

class Prompter;
class QWidget;

// Returns when the editor has closed. When the report is no longer there (another copy deleted it)
// the user is told and no editor opens.
void openReportInEditor(QSqlDatabase db, Prompter &prompter, const QString &projectNumber, int nikkeiId,
                        const QString &companyName, QWidget *parent);
