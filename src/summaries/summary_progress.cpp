#include "summaries/summary_progress.h"

#include <QCoreApplication>

namespace {

void setUp(QProgressDialog &dialog, const QString &label)
{
    dialog.setWindowTitle(QStringLiteral("工事日報管理"));
    dialog.setLabelText(label);
    dialog.setWindowModality(Qt::WindowModal);
    dialog.setAutoClose(false);
    dialog.setAutoReset(false);
}

}  // namespace

ExportProgress::ExportProgress(QWidget *parent, const QString &label) : m_dialog(parent)
{
    m_dialog.setObjectName(QStringLiteral("dlg_ExportProgress"));
    setUp(m_dialog, label);
    m_dialog.setCancelButton(nullptr);
    m_dialog.setRange(0, 0);  // busy
    m_dialog.setMinimumDuration(0);
    m_dialog.show();
    QCoreApplication::processEvents();
}

ExportProgress::~ExportProgress()
{
    m_dialog.hide();
}

RunProgress::RunProgress(QWidget *parent, const QString &label) : m_dialog(parent)
{
    m_dialog.setObjectName(QStringLiteral("dlg_RunProgress"));
    setUp(m_dialog, label);
    m_dialog.setCancelButtonText(QStringLiteral("キャンセル"));
    m_dialog.setMinimumDuration(300);
}

RunProgress::~RunProgress()
{
    m_dialog.hide();
}

SummaryProgress RunProgress::callback()
{
    return [this](int step, int steps) {
        if (m_dialog.maximum() != steps)
            m_dialog.setMaximum(steps);
        m_dialog.setValue(step);
        QCoreApplication::processEvents();
        return !m_dialog.wasCanceled();
    };
}
