/*
 * Runs the reachability check on a detached thread while the calling thread spins a local event
 * loop under an application-modal progress window. The two sides share only three atomic flags,
 * kept alive by a shared pointer so the thread may outlive the call. The window side reads done
 * and sets stop; the thread sets answered and done. A timer polls the flags every 50 ms and ends
 * the loop once the thread is done or 中止 has been pressed.
 */
#include "common/server_wait.h"

#include "common/prompter.h"

#include <QApplication>
#include <QEventLoop>
#include <QProgressDialog>
#include <QTimer>

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>

bool waitForServerWithProgress(const QString &address, const std::function<bool()> &reachable, int limitMs)
{
    // The worker may still be inside a connect attempt when the window stops waiting: what it
    // touches is its own, and it ends by itself.
    struct State {
        std::atomic<bool> done{false};
        std::atomic<bool> answered{false};
        std::atomic<bool> stop{false};
    };
    auto state = std::make_shared<State>();
    // The lambda holds its own copies of the function and the limit. The deadline is checked only
    // after a failed attempt, so at least one attempt is made even with a limit of 0.
    std::thread([state, reachable, limitMs] {
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(limitMs);
        while (!state->stop) {
            if (reachable()) {
                state->answered = true;
                break;
            }
            if (std::chrono::steady_clock::now() >= end)
                break;
            // The second between attempts is slept in 100 ms slices, so a stop request ends the
            // thread within about 100 ms unless a check is still running.
            for (int i = 0; i < 10 && !state->stop; ++i)
                std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        state->done = true;
    }).detach();

    QProgressDialog progress(QStringLiteral("データベースサーバーの応答を待っています。\n"
                                            "入力した内容は画面に残っています。\n接続先: %1")
                                 .arg(address),
                             QStringLiteral("中止"), 0, 0, QApplication::activeWindow());
    progress.setObjectName(QStringLiteral("pd_ServerWait"));
    progress.setWindowTitle(Prompter::applicationTitle());
    // Application modality blocks input to the other windows, while the local loop below keeps
    // them painting.
    progress.setWindowModality(Qt::ApplicationModal);
    progress.setAutoClose(false);
    progress.setAutoReset(false);
    progress.setMinimumDuration(0);
    QEventLoop loop;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        if (state->done || progress.wasCanceled())
            loop.quit();
    });
    poll.start(50);
    // A server that answers at once shows no window at all.
    QTimer::singleShot(400, &progress, [&] {
        if (!state->done)
            progress.show();
    });
    loop.exec();
    state->stop = true;
    // A cancel wins over an answer that arrives at the same moment.
    return state->answered && !progress.wasCanceled();
}
