#pragma once
// Progress windows of the summaries. Both keep the windows painting while the work runs.

#include "summaries/summary_store.h"

#include <QProgressDialog>

// Shown while a file is written: it appears at once and goes when the file is done. The writer
// reports no steps and cannot stop half-way, so there is no cancel button.
class ExportProgress {
public:
    ExportProgress(QWidget *parent, const QString &label);
    ~ExportProgress();

private:
    QProgressDialog m_dialog;
};

// Shown while a summary is read, when that takes longer than a moment; キャンセル stops the read.
class RunProgress {
public:
    RunProgress(QWidget *parent, const QString &label);
    ~RunProgress();
    // The callback the read reports its steps to; false once the user has cancelled.
    SummaryProgress callback();

private:
    QProgressDialog m_dialog;
};
