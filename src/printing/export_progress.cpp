#include "printing/export_progress.h"

#include <QCoreApplication>

ExportProgress::ExportProgress(QWidget *parent, const QString &label)
    : m_dialog(label, QStringLiteral("キャンセル"), 0, 0, parent)
{
    m_dialog.setObjectName(QStringLiteral("dlg_ExportProgress"));
    m_dialog.setWindowTitle(QStringLiteral("工事日報管理"));
    m_dialog.setWindowModality(Qt::WindowModal);
    m_dialog.setMinimumDuration(400);
    m_dialog.setAutoClose(false);
    m_dialog.setAutoReset(false);
}

OutputProgress ExportProgress::callback()
{
    return [this](int done, int total) {
        if (m_dialog.maximum() != total)
            m_dialog.setMaximum(total);
        m_dialog.setValue(done);
        QCoreApplication::processEvents();
        return !m_dialog.wasCanceled();
    };
}

void ExportProgress::finish()
{
    m_dialog.reset();
    m_dialog.hide();
}
