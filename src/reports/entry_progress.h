#pragma once
// Progress of a long step of the report editor (a large paste, a large save): a window with 中止
// that appears only when the step takes more than a moment, and keeps the windows painting.

#include <QElapsedTimer>
#include <QPointer>
#include <QString>
#include <QVector>
#include <functional>
#include <memory>

class QObject;
class QProgressDialog;
class QShortcut;
class QWidget;

// How far a step is (done of total); false means the user cancelled.
using StepProgress = std::function<bool(int done, int total)>;

class EntryProgress {
public:
    EntryProgress(QWidget *owner, const QString &label);
    // Closes the window; then runs the owner's shortcuts that were pressed meanwhile (see
    // keepOwnerShortcuts).
    ~EntryProgress();
    EntryProgress(const EntryProgress &) = delete;
    EntryProgress &operator=(const EntryProgress &) = delete;

    // Shows the window once the step has taken a moment (showAfterMs); false when 中止 was pressed.
    bool step(int done, int total);
    StepProgress asFunction()
    {
        return [this](int done, int total) { return step(done, total); };
    }

    // While the window is up it takes the keyboard, so a shortcut of the owner's window pressed
    // meanwhile (Ctrl+S after a long paste) would be lost. With this, such a key is kept and its
    // command runs once the step is over and the window gone, as if pressed then. Escape still
    // presses 中止.
    void keepOwnerShortcuts() { keepShortcuts_ = true; }

    // How long a step runs before its window appears (ms); tests set 0 to have it at once.
    static int showAfterMs;

private:
    class KeyKeeper;

    QWidget *owner_;
    QString label_;
    QElapsedTimer clock_;
    std::unique_ptr<QProgressDialog> dialog_;
    std::unique_ptr<KeyKeeper> keeper_;
    bool cancelled_ = false;
    bool keepShortcuts_ = false;
};
