#pragma once
// A progress window for long outputs: shows how far the output has come, keeps the windows
// painting, and lets the user cancel.

#include "printing/summary_output.h"

#include <QProgressDialog>

class ExportProgress {
public:
    ExportProgress(QWidget *parent, const QString &label);
    // The callback an output reports to; it returns false once the user has cancelled.
    OutputProgress callback();
    void finish();

private:
    QProgressDialog m_dialog;
};
