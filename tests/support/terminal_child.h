#pragma once
// The program run on a pseudo-terminal, as a user at a console would: the test reads what the
// terminal shows, types only once a prompt is on the screen, and waits for the end with a deadline.
// A program that stops answering is killed and the test fails with what the terminal showed, so a
// busy machine can make these tests slower but never makes them hang.

#include <QByteArray>
#include <QElapsedTimer>
#include <QString>
#include <functional>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

class TerminalChild {
public:
    // Generous: under heavy load starting the program and reaching a server can take long.
    static constexpr int DeadlineMs = 60000;

    // `inChild` runs in the forked child with the terminal as its standard streams; it sets the
    // environment and execs the program (and must not return).
    explicit TerminalChild(const std::function<void()> &inChild)
    {
        pid_ = ::forkpty(&terminal_, nullptr, nullptr, nullptr);
        if (pid_ == 0) {
            inChild();
            ::_exit(127);
        }
    }
    ~TerminalChild()
    {
        if (pid_ > 0 && !finished_) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
        }
        if (terminal_ >= 0)
            ::close(terminal_);
    }
    TerminalChild(const TerminalChild &) = delete;
    TerminalChild &operator=(const TerminalChild &) = delete;

    bool started() const { return pid_ > 0; }
    const QByteArray &seen() const { return seen_; }
    std::string shown() const { return "the terminal showed:\n" + seen_.toStdString(); }

    // Reads the terminal until `text` is shown; false if it is not shown within the deadline or the
    // program closed the terminal without showing it.
    [[nodiscard]] bool waitFor(const QString &text)
    {
        QElapsedTimer timer;
        timer.start();
        while (!QString::fromUtf8(seen_).contains(text)) {
            if (timer.elapsed() > DeadlineMs || !readSome(100))
                return QString::fromUtf8(seen_).contains(text);
        }
        return true;
    }

    [[nodiscard]] bool type(const QByteArray &keys)
    {
        return ::write(terminal_, keys.constData(), size_t(keys.size())) == keys.size();
    }

    // Waits for the program to end, reading what it still shows; kills it at the deadline.
    // Returns false then; the exit status is in status().
    [[nodiscard]] bool waitForExit()
    {
        QElapsedTimer timer;
        timer.start();
        while (timer.elapsed() <= DeadlineMs) {
            const pid_t done = ::waitpid(pid_, &status_, WNOHANG);
            if (done == pid_) {
                finished_ = true;
                while (readSome(0)) {
                }
                return true;
            }
            if (done < 0)
                return false;
            if (!readSome(100))
                ::usleep(100 * 1000);  // the terminal is closed; the process is still ending
        }
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, nullptr, 0);
        finished_ = true;
        return false;
    }
    int status() const { return status_; }
    bool exitedWith(int code) const { return WIFEXITED(status_) && WEXITSTATUS(status_) == code; }

private:
    // Reads what is there within `ms`; false once the terminal is closed (the program has ended).
    bool readSome(int ms)
    {
        pollfd p{terminal_, POLLIN, 0};
        const int ready = ::poll(&p, 1, ms);
        if (ready <= 0)
            return ready == 0 && ms > 0;
        char buffer[512];
        const ssize_t n = ::read(terminal_, buffer, sizeof buffer);
        if (n <= 0)
            return false;
        seen_.append(buffer, n);
        return true;
    }

    int terminal_ = -1;
    pid_t pid_ = -1;
    int status_ = 0;
    bool finished_ = false;
    QByteArray seen_;
};
