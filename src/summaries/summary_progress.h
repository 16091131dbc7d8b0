#pragma once
// Progress windows of the summaries. Both keep the windows painting while the work runs. And
// the export of a shown list to a file, which shows the first of them.

#include "summaries/summary_store.h"

#include <QProgressDialog>

#include <functional>

class Prompter;

// Shown while a file is written: it appears at once and goes when the file is done. The writer
// reports no steps and cannot stop half-way, so there is no cancel button.
class ExportProgress {
public:
    ExportProgress(QWidget *parent, const QString &label);
    ~ExportProgress();

private:
    QProgressDialog dialog_;
};

// Shown while a summary is read, when that takes longer than a moment; キャンセル stops the read.
class RunProgress {
public:
    RunProgress(QWidget *parent, const QString &label);
    ~RunProgress();
    // The callback the read reports its steps to; false once the user has cancelled.
    SummaryProgress callback();

private:
    QProgressDialog dialog_;
};

enum class ExportFormat { Pdf, Xlsx };
// Writes a list to a PDF or XLSX file the user picks, the desktop and `baseName` proposed: an
// ExportProgress shows while `write` runs; a failure is reported with the path and the writer's
// reason; a written file is told with its place and buttons to open it or its folder.
void exportListFile(QWidget *parent, Prompter &prompter, ExportFormat format, const QString &baseName,
                    const std::function<bool(const QString &path, QString *error)> &write);
