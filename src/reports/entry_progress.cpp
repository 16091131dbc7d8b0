#include "reports/entry_progress.h"

#include <QApplication>
#include <QKeyEvent>
#include <QProgressDialog>
#include <QShortcut>

int EntryProgress::showAfterMs = 200;

// Watches the keys that reach the progress window and keeps those that are shortcuts of the
// owner's window.
class EntryProgress::KeyKeeper : public QObject {
public:
    KeyKeeper(QWidget *owner, QProgressDialog *dialog) : owner_(owner), dialog_(dialog)
    {
        qApp->installEventFilter(this);
    }
    ~KeyKeeper() override { qApp->removeEventFilter(this); }

    // The kept shortcuts' commands, each once, after the window has gone.
    void runKept()
    {
        for (const QPointer<QShortcut> &s : std::as_const(kept_))
            QMetaObject::invokeMethod(
                s.data(),
                [s] {
                    if (s)
                        emit s->activated();
                },
                Qt::QueuedConnection);
        kept_.clear();
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() != QEvent::KeyPress || !owner_)
            return false;
        auto *widget = qobject_cast<QWidget *>(watched);
        if (!widget || widget->window() != dialog_)
            return false;
        const auto *key = static_cast<QKeyEvent *>(event);
        const QKeySequence pressed(key->keyCombination());
        for (QShortcut *s : owner_->window()->findChildren<QShortcut *>()) {
            if (s->context() != Qt::WindowShortcut || !s->isEnabled() || !s->keys().contains(pressed))
                continue;
            if (!kept_.contains(s))
                kept_ << s;
            return true;
        }
        return false;
    }

private:
    QPointer<QWidget> owner_;
    QProgressDialog *dialog_;
    QVector<QPointer<QShortcut>> kept_;
};

EntryProgress::EntryProgress(QWidget *owner, const QString &label) : owner_(owner), label_(label)
{
    clock_.start();
}

EntryProgress::~EntryProgress()
{
    std::unique_ptr<KeyKeeper> keeper = std::move(keeper_);
    dialog_.reset();
    // After 中止 the step did not happen: nothing kept runs.
    if (keeper && !cancelled_)
        keeper->runKept();
}

bool EntryProgress::step(int done, int total)
{
    if (cancelled_)
        return false;
    if (!dialog_ && clock_.elapsed() >= showAfterMs) {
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
        if (keepShortcuts_ && owner_)
            keeper_ = std::make_unique<KeyKeeper>(owner_, dialog_.get());
        dialog_->show();
    }
    if (dialog_) {
        dialog_->setMaximum(std::max(1, total));
        dialog_->setValue(std::min(done, std::max(1, total)));
        QCoreApplication::processEvents();
    }
    return !cancelled_;
}
