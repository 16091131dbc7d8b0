#pragma once
// A progress window shown while a file is written: it appears at once and keeps the windows
// painting until the output is done.

#include <QProgressDialog>

class ExportProgress {
public:
    ExportProgress(QWidget *parent, const QString &label);
    ~ExportProgress();

private:
    QProgressDialog m_dialog;
};
