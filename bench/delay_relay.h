/*
 * Runs a loopback TCP relay on a port the kernel picks. Each accepted client is paired with a
 * fresh connection to the database target: a Unix socket when the host starts with '/', otherwise
 * TCP. Two pump threads then copy bytes, one per direction, and each delays every chunk by the
 * one-way time. The constructor starts the accept thread. The destructor shuts the listener, which
 * makes accept fail and ends that thread, and then joins every pump.
 */
#pragma once
// The benchmarks' slower network: a relay between the program and the server that holds every
// chunk for a while in each direction, as a slower office network would (used where the kernel
// offers no netem queue to delay a real network interface).

#include "db/data_module.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

class DelayRelay {
public:
    // Binds with port zero so the kernel chooses a free port, which getsockname then reports. Any
    // failure here ends the whole process.
    DelayRelay(const DbSettings &target, int oneWayMs) : target_(target), delayMs_(oneWayMs)
    {
        listen_ = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t len = sizeof a;
        if (listen_ < 0 || ::bind(listen_, reinterpret_cast<sockaddr *>(&a), len) != 0
            || ::listen(listen_, 16) != 0 || ::getsockname(listen_, reinterpret_cast<sockaddr *>(&a), &len) != 0) {
            std::perror("relay");
            std::exit(1);
        }
        port_ = ntohs(a.sin_port);
        acceptor_ = std::thread([this] { acceptLoop(); });
    }
    ~DelayRelay()
    {
        ::shutdown(listen_, SHUT_RDWR);
        ::close(listen_);
        // The acceptor must be joined before pumps_ is walked, because acceptLoop appends to that
        // vector on its own thread.
        acceptor_.join();
        for (std::thread &t : pumps_)
            t.join();
    }
    int port() const { return port_; }

private:
    int connectTarget() const
    {
        // A missing or non-positive port falls back to 5432.
        const int port = target_.port > 0 ? target_.port : 5432;
        if (target_.host.startsWith(QLatin1Char('/'))) {
            const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
            sockaddr_un u{};
            u.sun_family = AF_UNIX;
            // For example, host "/tmp" with port 5432 gives "/tmp/.s.PGSQL.5432"; strncpy cuts a
            // longer path and keeps the terminator.
            const QByteArray path = QStringLiteral("%1/.s.PGSQL.%2").arg(target_.host).arg(port).toUtf8();
            std::strncpy(u.sun_path, path.constData(), sizeof u.sun_path - 1);
            return ::connect(fd, reinterpret_cast<sockaddr *>(&u), sizeof u) == 0 ? fd : -1;
        }
        addrinfo hints{};
        hints.ai_socktype = SOCK_STREAM;
        addrinfo *found = nullptr;
        // An empty host is looked up as "localhost".
        const QByteArray host = (target_.host.isEmpty() ? QStringLiteral("localhost") : target_.host).toUtf8();
        if (::getaddrinfo(host.constData(), QByteArray::number(port).constData(), &hints, &found) != 0)
            return -1;
        // Only the first address getaddrinfo returns is tried.
        int fd = ::socket(found->ai_family, SOCK_STREAM, 0);
        if (::connect(fd, found->ai_addr, found->ai_addrlen) != 0) {
            ::close(fd);
            fd = -1;
        }
        ::freeaddrinfo(found);
        return fd;
    }

    void acceptLoop()
    {
        for (;;) {
            const int client = ::accept(listen_, nullptr, nullptr);
            if (client < 0)
                return;
            // A client whose target cannot be reached is dropped, and accepting goes on.
            const int server = connectTarget();
            if (server < 0) {
                ::close(client);
                continue;
            }
            // Disables Nagle on the client side so small protocol messages are not held back
            // beyond the intended delay.
            const int on = 1;
            ::setsockopt(client, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
            // Both pumps take the two descriptors by value; each owns one direction.
            pumps_.emplace_back([this, client, server] { pump(client, server); });
            pumps_.emplace_back([this, client, server] { pump(server, client); });
        }
    }

    // Passes what arrives on `from` to `to`, each chunk the delay after it arrived (chunks on their
    // way at the same time are delayed together, as on a network); the first side to end ends both.
    void pump(int from, int to) const
    {
        struct Chunk {
            std::chrono::steady_clock::time_point due;
            std::vector<char> bytes;
        };
        std::mutex lock;
        std::condition_variable arrived;
        std::deque<Chunk> queue;
        bool ended = false;
        std::thread writer([&] {
            for (;;) {
                Chunk c;
                {
                    std::unique_lock<std::mutex> l(lock);
                    // After ended is set, the writer still drains every queued chunk and only
                    // leaves once the queue is empty.
                    arrived.wait(l, [&] { return ended || !queue.empty(); });
                    if (queue.empty())
                        break;
                    c = std::move(queue.front());
                    queue.pop_front();
                }
                // The due time is fixed at arrival, so waits overlap rather than add up. With a 50
                // ms delay, chunks arriving at 0 and 10 ms are written at 50 and 60 ms.
                std::this_thread::sleep_until(c.due);
                for (size_t done = 0; done < c.bytes.size();) {
                    const ssize_t w = ::write(to, c.bytes.data() + done, c.bytes.size() - done);
                    // A failed write abandons only the rest of this chunk.
                    if (w <= 0)
                        break;
                    done += size_t(w);
                }
            }
            ::shutdown(to, SHUT_WR);
        });
        // Each successful read of up to 64 KiB becomes one chunk.
        std::vector<char> buffer(1 << 16);
        for (;;) {
            const ssize_t n = ::read(from, buffer.data(), buffer.size());
            // Zero means the peer closed, and a negative value an error; either one stops reading.
            if (n <= 0)
                break;
            const std::lock_guard<std::mutex> l(lock);
            queue.push_back({std::chrono::steady_clock::now() + std::chrono::milliseconds(delayMs_),
                             std::vector<char>(buffer.begin(), buffer.begin() + n)});
            arrived.notify_one();
        }
        {
            const std::lock_guard<std::mutex> l(lock);
            ended = true;
            arrived.notify_one();
        }
        writer.join();
    }

    DbSettings target_;
    // The delay applies per direction, so a round trip costs twice this.
    int delayMs_;
    int listen_ = -1;
    int port_ = 0;
    std::thread acceptor_;
    std::vector<std::thread> pumps_;
};
