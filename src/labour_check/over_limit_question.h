#pragma once
// The question before a report is saved whose labour takes a worker's day over the limit.

#include "labour_check/day_limit.h"

#include <QDate>
#include <QSqlDatabase>
#include <vector>

class Prompter;

// The text of the question and, as its detail, one line per worker over the limit.
QString overLimitQuestionText();
QString overLimitQuestionDetail(const std::vector<WorkerDay> &over);

// Reads the day's other reports afresh and, when the report saved with `rows` would take any worker
// over the limit, asks once, naming each worker with the day's total and the other projects and
// reports with their hours. The default answer (いいえ, also Escape) goes back without saving.
// True when the save may go on: nobody over the limit, or the user chose to save as typed. When the
// database cannot be read nothing is asked: the save itself then reports the failure.
bool overLimitAccepted(const QSqlDatabase &db, Prompter &prompter, const QDate &day, int reportId,
                       const std::vector<ReportLabourRow> &rows);
