#include "reports/entry_progress.h"

#include <QCoreApplication>
#include <QProgressDialog>

EntryProgress::EntryProgress(QWidget *owner, const QString &label) : owner_(owner), label_(label)
{
    clock_.start();
}

EntryProgress::~EntryProgress() = default;

bool EntryProgress::step(int done, int total)
{
    if (cancelled_)
        return false;
    if (!dialog_ && clock_.elapsed() >= 200) {
        dialog_ = std::make_unique<QProgressDialog>(owner_);
        dialog_->setObjectName(QStringLiteral("pd_Entry"));
        dialog_->setWindowTitle(QStringLiteral("工事日報管理"));
        dialog_->setLabelText(label_);
        dialog_->setCancelButtonText(QStringLiteral("中止"));
        dialog_->setWindowModality(Qt::WindowModal);
        dialog_->setMinimumDuration(0);
        dialog_->setAutoClose(false);
        dialog_->setAutoReset(false);
        QObject::connect(dialog_.get(), &QProgressDialog::canceled, dialog_.get(),
                         [this] { cancelled_ = true; });
        dialog_->show();
    }
    if (dialog_) {
        dialog_->setMaximum(std::max(1, total));
        dialog_->setValue(std::min(done, std::max(1, total)));
        QCoreApplication::processEvents();
    }
    return !cancelled_;
}
