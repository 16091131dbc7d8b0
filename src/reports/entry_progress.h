#pragma once
// Progress of a long step of the report editor (a large paste, a large save): a window with 中止
// that appears only when the step takes more than a moment, and keeps the windows painting.

#include <QElapsedTimer>
#include <QString>
#include <functional>
#include <memory>

class QProgressDialog;
class QWidget;

// How far a step is (done of total); false means the user cancelled.
using StepProgress = std::function<bool(int done, int total)>;

class EntryProgress {
public:
    EntryProgress(QWidget *owner, const QString &label);
    ~EntryProgress();
    EntryProgress(const EntryProgress &) = delete;
    EntryProgress &operator=(const EntryProgress &) = delete;

    // Shows the window once the step has taken 0.2 s; false when 中止 was pressed.
    bool step(int done, int total);
    StepProgress asFunction()
    {
        return [this](int done, int total) { return step(done, total); };
    }

private:
    QWidget *owner_;
    QString label_;
    QElapsedTimer clock_;
    std::unique_ptr<QProgressDialog> dialog_;
    bool cancelled_ = false;
};
