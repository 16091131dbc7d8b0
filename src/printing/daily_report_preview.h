#pragma once
// Entry point of the editor's "印刷" button: the daily report printout in the print preview, from
// which the user prints it or saves it as PDF. Returns when the preview is closed; writes nothing to
// the database.
//
//     DailyReportPrintInput input;   // from the editor's controls as they stand
//     input.projectNumber = ...; input.listProjectNumber = ...; input.reportId = ...;
//     input.workingDate = ...; input.weather = ...; input.ruikei = ...;
//     showDailyReportPreview(this, prompter, db, input);

#include "printing/daily_report_printout.h"

class Prompter;
class QWidget;

void showDailyReportPreview(QWidget *parent, Prompter &prompter, const QSqlDatabase &db,
                            const DailyReportPrintInput &input);
