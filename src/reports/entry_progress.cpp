#include "reports/entry_progress.h"

#include <QCoreApplication>
#include <QProgressDialog>

EntryProgress::EntryProgress(QWidget *owner, const QString &label) : m_owner(owner), m_label(label)
{
    m_clock.start();
}

EntryProgress::~EntryProgress() = default;

bool EntryProgress::step(int done, int total)
{
    if (m_cancelled)
        return false;
    if (!m_dialog && m_clock.elapsed() >= 200) {
        m_dialog = std::make_unique<QProgressDialog>(m_owner);
        m_dialog->setObjectName(QStringLiteral("pd_Entry"));
        m_dialog->setWindowTitle(QStringLiteral("工事日報管理"));
        m_dialog->setLabelText(m_label);
        m_dialog->setCancelButtonText(QStringLiteral("中止"));
        m_dialog->setWindowModality(Qt::WindowModal);
        m_dialog->setMinimumDuration(0);
        m_dialog->setAutoClose(false);
        m_dialog->setAutoReset(false);
        QObject::connect(m_dialog.get(), &QProgressDialog::canceled, m_dialog.get(),
                         [this] { m_cancelled = true; });
        m_dialog->show();
    }
    if (m_dialog) {
        m_dialog->setMaximum(std::max(1, total));
        m_dialog->setValue(std::min(done, std::max(1, total)));
        QCoreApplication::processEvents();
    }
    return !m_cancelled;
}
