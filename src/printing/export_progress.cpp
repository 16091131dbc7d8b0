#include "printing/export_progress.h"

#include <QCoreApplication>

ExportProgress::ExportProgress(QWidget *parent, const QString &label) : m_dialog(parent)
{
    m_dialog.setObjectName(QStringLiteral("dlg_ExportProgress"));
    m_dialog.setWindowTitle(QStringLiteral("工事日報管理"));
    m_dialog.setLabelText(label);
    m_dialog.setCancelButton(nullptr);  // a file half-way written cannot be taken back in part
    m_dialog.setRange(0, 0);           // busy: the writer reports no steps
    m_dialog.setWindowModality(Qt::WindowModal);
    m_dialog.setMinimumDuration(0);
    m_dialog.show();
    QCoreApplication::processEvents();
}

ExportProgress::~ExportProgress()
{
    m_dialog.hide();
}
