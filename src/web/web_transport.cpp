/*
 * Serves HTTPS on top of cpp-httplib's server. Each accepted socket is admitted against connection
 * limits, made non-blocking and read one byte ahead, to choose between a TLS handshake and a
 * plain-HTTP redirect page. TLS connections go to process_request through TlsStream, which bounds
 * each read and write by poll deadlines and by an eventfd that stop() raises. For each request, a
 * thread-local TransportRequest holds how many head and body bytes may be read. allowBody sets the
 * body limit and reserves it from a server-wide budget, which is released when the request ends.
 */
#include "web/web_transport.h"

#include <QFile>

#include <openssl/err.h>
#include <openssl/ssl.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <climits>
#include <cstring>
#include <condition_variable>
#include <deque>
#include <thread>
#include <vector>

using Clock = std::chrono::steady_clock;

// The request being served on this thread: how far its head and body may go.
struct TransportRequest {
    TransportServer *server = nullptr;
    // This is false while the request line and headers are read; allowBody sets it, and reads then
    // count against the body.
    bool headDone = false;
    size_t headBytes = 0;
    // The body bytes that allowBody permits; read counts those taken so far.
    size_t allowed = 0;
    size_t read = 0;
    // Set when a read finds the allowance used up, and that read fails.
    bool over = false;
    bool closeAfter = false;
    Clock::time_point deadline;  // the head's, then the body's when it has one
    bool bodyDeadline = false;
    // The bytes this request holds in bodiesInFlight_; process_and_close_socket gives them back.
    size_t reserved = 0;
};

namespace {

// process_and_close_socket sets this around each process_request, so TlsStream and allowBody find
// the request of their own thread. It is null outside a request, where no head or body limit
// applies.
thread_local TransportRequest *current = nullptr;

// A request's line and headers together; cpp-httplib limits each line, this their sum.
constexpr size_t MaxHeadBytes = 64 * 1024;

// A pool that starts a thread when a connection finds none idle, up to its limit; the threads
// stay until the server stops.
class GrowingPool : public httplib::TaskQueue {
public:
    explicit GrowingPool(size_t limit) : limit_(limit) {}

    void enqueue(std::function<void()> fn) override
    {
        const std::lock_guard lock(mutex_);
        jobs_.push_back(std::move(fn));
        // A new thread starts only when queued jobs outnumber the idle threads and the limit
        // allows; otherwise one idle thread is woken. With limit 4, two busy threads and one
        // queued job, a third thread starts.
        if (jobs_.size() > idle_ && threads_.size() < limit_)
            threads_.emplace_back([this] { work(); });
        else
            wake_.notify_one();
    }

    void shutdown() override
    {
        {
            const std::lock_guard lock(mutex_);
            stopping_ = true;
        }
        wake_.notify_all();
        // Threads are joined with the lock released, so workers can take it, see stopping_ and
        // leave.
        for (std::thread &t : threads_)
            t.join();
    }

private:
    void work()
    {
        std::unique_lock lock(mutex_);
        for (;;) {
            ++idle_;
            // idle_ counts threads parked here, which is what enqueue compares against.
            wake_.wait(lock, [this] { return stopping_ || !jobs_.empty(); });
            --idle_;
            // A worker leaves only when stopping and no jobs remain, so jobs already queued still
            // run during shutdown.
            if (jobs_.empty())
                return;
            std::function<void()> fn = std::move(jobs_.front());
            jobs_.pop_front();
            // The job runs without the lock, so enqueue and other workers are not held up.
            lock.unlock();
            fn();
            lock.lock();
        }
    }

    size_t limit_;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<std::function<void()>> jobs_;
    std::vector<std::thread> threads_;
    size_t idle_ = 0;
    bool stopping_ = false;
};

// Waits until the socket is ready for `events` or the deadline passes (or the server stops).
bool waitFor(int fd, short events, Clock::time_point deadline, int stopEvent)
{
    for (;;) {
        // The time left is computed again on each pass, so a retry after EINTR never extends the
        // deadline.
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        if (left <= 0)
            return false;
        pollfd fds[2] = {{fd, events, 0}, {stopEvent, POLLIN, 0}};
        const int n = ::poll(fds, 2, int(std::min<long long>(left, INT_MAX)));
        if (n < 0 && errno == EINTR)
            continue;
        // A poll error, a timeout and a readable stop event all count as not ready. stop() writes
        // to the eventfd, which ends every such wait.
        if (n <= 0 || fds[1].revents)
            return false;
        return fds[0].revents != 0;
    }
}

void peerOf(int fd, bool local, std::string &ip, int &port)
{
    sockaddr_storage addr{};
    socklen_t length = sizeof addr;
    const int r = local ? getsockname(fd, reinterpret_cast<sockaddr *>(&addr), &length)
                        : getpeername(fd, reinterpret_cast<sockaddr *>(&addr), &length);
    ip.clear();
    port = 0;
    if (r != 0)
        return;
    char text[INET6_ADDRSTRLEN] = {};
    if (addr.ss_family == AF_INET) {
        const auto *a = reinterpret_cast<const sockaddr_in *>(&addr);
        inet_ntop(AF_INET, &a->sin_addr, text, sizeof text);
        port = ntohs(a->sin_port);
    } else if (addr.ss_family == AF_INET6) {
        const auto *a = reinterpret_cast<const sockaddr_in6 *>(&addr);
        // A v4-mapped IPv6 peer is printed as plain IPv4, so the same client gives the same text
        // for per-address counts whichever socket family accepted it.
        if (IN6_IS_ADDR_V4MAPPED(&a->sin6_addr))
            inet_ntop(AF_INET, &a->sin6_addr.s6_addr[12], text, sizeof text);
        else
            inet_ntop(AF_INET6, &a->sin6_addr, text, sizeof text);
        port = ntohs(a->sin6_port);
    }
    // For any other family text stays empty, so ip is empty and port 0, as when the lookup fails.
    ip = text;
}

// Reads and drops what the client still sends, for a moment, after our side is shut for
// writing: closing a socket with unread bytes resets the connection, and the client would lose
// the answer it has not yet read.
void lingeringClose(int fd, int stopEvent)
{
    ::shutdown(fd, SHUT_WR);
    const auto until = Clock::now() + std::chrono::seconds(2);
    char sink[16 * 1024];
    size_t dropped = 0;
    // Draining stops after 2 seconds or 4 MiB, at end of stream, on an error, or when the server
    // stops.
    while (dropped < 4 * 1024 * 1024 && waitFor(fd, POLLIN, until, stopEvent)) {
        const ssize_t n = ::recv(fd, sink, sizeof sink, 0);
        if (n <= 0 && !(n < 0 && (errno == EAGAIN || errno == EINTR)))
            break;
        if (n > 0)
            dropped += size_t(n);
    }
}

bool sendAll(int fd, const std::string &bytes, Clock::time_point deadline, int stopEvent)
{
    size_t at = 0;
    while (at < bytes.size()) {
        // MSG_NOSIGNAL keeps a vanished peer from raising SIGPIPE; the failure comes back as an
        // error instead.
        const ssize_t n = ::send(fd, bytes.data() + at, bytes.size() - at, MSG_NOSIGNAL);
        if (n > 0) {
            at += size_t(n);
            continue;
        }
        // The socket is non-blocking, so EAGAIN means waiting for room until the deadline.
        if (n < 0 && (errno == EAGAIN || errno == EINTR) && waitFor(fd, POLLOUT, deadline, stopEvent))
            continue;
        return false;
    }
    return true;
}

// A browser that opened the port with http:// gets a short page in plain HTTP that sends it to
// the same address with https://.
void answerPlainHttp(int fd, Clock::time_point deadline, int stopEvent)
{
    std::string head;
    char buffer[4096];
    // The head is read until the blank line, 16 KiB or the deadline, and whatever arrived is used.
    while (head.size() < 16 * 1024 && head.find("\r\n\r\n") == std::string::npos
           && waitFor(fd, POLLIN, deadline, stopEvent)) {
        const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
        if (n <= 0)
            break;
        head.append(buffer, size_t(n));
    }
    auto allowed = [](const std::string &text, const char *extra) {
        return !text.empty() && std::all_of(text.begin(), text.end(), [extra](char c) {
            return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')
                   || std::strchr(extra, c) != nullptr;
        });
    };
    std::string target = "/";
    const size_t space = head.find(' ');
    if (space != std::string::npos) {
        const size_t end = head.find(' ', space + 1);
        // With no second space the length is 0, so t is empty, fails the check below and the
        // target stays "/".
        const std::string t = head.substr(space + 1, end == std::string::npos ? 0 : end - space - 1);
        // The target goes into a URL and into the page, so it is kept only if it starts with "/",
        // is short, and uses letters, digits and the listed URL characters.
        if (t.size() < 2000 && t.rfind('/', 0) == 0 && allowed(t, "/-._~%?=&+,;:@!$()*"))
            target = t;
    }
    std::string host;
    // tolower keeps the length, so an offset found in lower is valid in head; 7 is the length of
    // the "\r\nhost:" that was found.
    std::string lower = head;
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](char c) { return char(std::tolower(static_cast<unsigned char>(c))); });
    const size_t at = lower.find("\r\nhost:");
    if (at != std::string::npos) {
        const size_t from = head.find_first_not_of(' ', at + 7);
        const size_t to = head.find("\r\n", at + 7);
        if (from != std::string::npos && to != std::string::npos && to > from) {
            std::string h = head.substr(from, to - from);
            while (!h.empty() && h.back() == ' ')
                h.pop_back();
            if (h.size() < 256 && allowed(h, ".-:[]"))
                host = h;
        }
    }
    // Without a usable Host there is nowhere to send the browser, so the answer is a 400 carrying
    // only the text.
    const std::string url = host.empty() ? std::string() : "https://" + host + target;
    std::string page =
        "<!DOCTYPE html>\n<html lang=\"ja\"><head><meta charset=\"utf-8\">"
        "<meta name=\"viewport\" content=\"width=device-width\"><title>https で開いてください</title>"
        "</head><body><h1>https で開いてください</h1>"
        "<p>このページは http:// ではなく https:// で始まるアドレスで開いてください。</p>";
    if (!url.empty()) {
        std::string shown;
        // Only "&" is escaped, since the allowed characters have no quotes or angle brackets.
        for (const char c : url)
            shown += c == '&' ? std::string("&amp;") : std::string(1, c);
        page += "<p><a href=\"" + shown + "\">" + shown + "</a></p>";
    }
    page += "</body></html>\n";
    std::string response =
        url.empty() ? "HTTP/1.1 400 Bad Request\r\n" : "HTTP/1.1 302 Found\r\nLocation: " + url + "\r\n";
    response += "Content-Type: text/html; charset=utf-8\r\nContent-Length: " + std::to_string(page.size())
                + "\r\nCache-Control: no-store\r\nX-Content-Type-Options: nosniff\r\nConnection: close\r\n\r\n"
                + page;
    // Lingering before the caller closes lets the browser read the answer before any unread
    // request bytes reset the connection.
    if (sendAll(fd, response, deadline, stopEvent))
        lingeringClose(fd, stopEvent);
}

// cpp-httplib's view of a TLS connection: every wait bounded by the request's deadline.
class TlsStream : public httplib::Stream {
public:
    TlsStream(SSL *ssl, int fd, const TransportLimits &limits, int stopEvent)
        : ssl_(ssl), fd_(fd), limits_(limits), stopEvent_(stopEvent)
    {
    }

    bool is_readable() const override
    {
        // Bytes already decrypted inside OpenSSL do not show on the socket, so SSL_pending is
        // checked before polling.
        return SSL_pending(ssl_) > 0 || waitFor(fd_, POLLIN, readDeadline(), stopEvent_);
    }
    bool is_writable() const override
    {
        return waitFor(fd_, POLLOUT, Clock::now() + limits_.ioTimeout, stopEvent_);
    }

    ssize_t read(char *ptr, size_t size) override
    {
        TransportRequest *r = current;
        // While the head is read, reads are cut to what remains of MaxHeadBytes. After allowBody,
        // they are cut to the rest of the body allowance, and a read past it sets over and fails.
        if (r && !r->headDone) {
            if (r->headBytes >= MaxHeadBytes)
                return -1;
            size = std::min(size, MaxHeadBytes - r->headBytes);
        } else if (r) {
            if (r->read >= r->allowed) {
                r->over = true;
                return -1;
            }
            size = std::min(size, r->allowed - r->read);
        }
        const Clock::time_point deadline = readDeadline();
        for (;;) {
            const int n = SSL_read(ssl_, ptr, int(std::min<size_t>(size, INT_MAX)));
            if (n > 0) {
                if (r)
                    (r->headDone ? r->read : r->headBytes) += size_t(n);
                return n;
            }
            const int e = SSL_get_error(ssl_, n);
            // A TLS read may need to write, and a write to read, so either wait is taken before
            // retrying, under the same deadline.
            if ((e == SSL_ERROR_WANT_READ && waitFor(fd_, POLLIN, deadline, stopEvent_))
                || (e == SSL_ERROR_WANT_WRITE && waitFor(fd_, POLLOUT, deadline, stopEvent_)))
                continue;
            ERR_clear_error();
            // A clean close from the peer gives 0, end of stream; any other failure gives -1.
            // Clearing the error queue keeps it out of the next OpenSSL call on this thread.
            return e == SSL_ERROR_ZERO_RETURN ? 0 : -1;
        }
    }

    ssize_t write(const char *ptr, size_t size) override
    {
        // Writes get ioTimeout from each call, never the request deadline.
        const Clock::time_point deadline = Clock::now() + limits_.ioTimeout;
        for (;;) {
            const int n = SSL_write(ssl_, ptr, int(std::min<size_t>(size, INT_MAX)));
            if (n > 0)
                return n;
            const int e = SSL_get_error(ssl_, n);
            if ((e == SSL_ERROR_WANT_WRITE && waitFor(fd_, POLLOUT, deadline, stopEvent_))
                || (e == SSL_ERROR_WANT_READ && waitFor(fd_, POLLIN, deadline, stopEvent_)))
                continue;
            ERR_clear_error();
            return -1;
        }
    }

    void get_remote_ip_and_port(std::string &ip, int &port) const override { peerOf(fd_, false, ip, port); }
    void get_local_ip_and_port(std::string &ip, int &port) const override { peerOf(fd_, true, ip, port); }
    socket_t socket() const override { return fd_; }

private:
    Clock::time_point readDeadline() const
    {
        const TransportRequest *r = current;
        const Clock::time_point io = Clock::now() + limits_.ioTimeout;
        // The request deadline applies to the head, and to the body only when allowBody gave one;
        // even then no wait runs past ioTimeout from now.
        if (r && (!r->headDone || r->bodyDeadline))
            return std::min(r->deadline, io);
        return io;
    }

    SSL *ssl_;
    int fd_;
    const TransportLimits &limits_;
    int stopEvent_;
};

}  // namespace

SSL_CTX *serverTlsContext(const QString &certPath, const QString &keyPath, QString *error)
{
    SSL_CTX *ctx = SSL_CTX_new(TLS_server_method());
    // Each failure frees the context, clears OpenSSL's error queue, fills *error and returns null,
    // so callers test only the pointer.
    auto fail = [&] {
        if (ctx)
            SSL_CTX_free(ctx);
        ERR_clear_error();
        *error = QStringLiteral("証明書または鍵を読めません: %1 / %2").arg(certPath, keyPath);
        return nullptr;
    };
    if (!ctx)
        return fail();
    SSL_CTX_set_min_proto_version(ctx, TLS1_2_VERSION);
    SSL_CTX_set_options(ctx, SSL_OP_NO_COMPRESSION | SSL_OP_NO_RENEGOTIATION | SSL_OP_CIPHER_SERVER_PREFERENCE);
    // Partial writes let SSL_write return fewer bytes than asked; write() passes that count on,
    // and cpp-httplib resends the rest.
    SSL_CTX_set_mode(ctx, SSL_MODE_ENABLE_PARTIAL_WRITE | SSL_MODE_ACCEPT_MOVING_WRITE_BUFFER);
    // TLS 1.2 with forward secrecy and authenticated encryption only (no CBC suites); the
    // TLS 1.3 suites are all of that kind.
    if (SSL_CTX_set_cipher_list(ctx, "ECDHE-ECDSA-AES128-GCM-SHA256:ECDHE-RSA-AES128-GCM-SHA256:"
                                     "ECDHE-ECDSA-AES256-GCM-SHA384:ECDHE-RSA-AES256-GCM-SHA384:"
                                     "ECDHE-ECDSA-CHACHA20-POLY1305:ECDHE-RSA-CHACHA20-POLY1305")
        != 1)
        return fail();
    const QByteArray cert = QFile::encodeName(certPath);
    const QByteArray key = QFile::encodeName(keyPath);
    // The key must match the certificate, or the context is refused.
    if (SSL_CTX_use_certificate_chain_file(ctx, cert.constData()) != 1
        || SSL_CTX_use_PrivateKey_file(ctx, key.constData(), SSL_FILETYPE_PEM) != 1
        || SSL_CTX_check_private_key(ctx) != 1)
        return fail();
    return ctx;
}

TransportServer::TransportServer(SSL_CTX *tls, TransportLimits limits)
    : tls_(tls), limits_(limits), stopEvent_(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK))
{
    const size_t threads = size_t(std::max(1, limits_.maxConnections));
    // One pool thread is allowed per permitted connection, and at least one; cpp-httplib builds
    // its task queue through this factory.
    new_task_queue = [threads] { return new GrowingPool(threads); };
}

TransportServer::~TransportServer()
{
    if (tls_)
        SSL_CTX_free(tls_);
    if (stopEvent_ >= 0)
        ::close(stopEvent_);
}

bool TransportServer::is_valid() const
{
    // eventfd returns -1 on failure, and then stop() and every wait would lack their stop signal.
    return tls_ != nullptr && stopEvent_ >= 0;
}

void TransportServer::deepenBacklog()
{
    ::listen(svr_sock_, SOMAXCONN);
}

void TransportServer::stop()
{
    // The eventfd is written first, so waits in worker threads end before httplib's own stop joins
    // them.
    eventfd_write(stopEvent_, 1);
    httplib::Server::stop();
}

bool TransportServer::allowBody(size_t bytes, std::chrono::seconds total)
{
    TransportRequest *r = current;
    if (!r)
        return true;
    // This ends the head phase: from here, reads are counted against bytes from zero.
    r->headDone = true;
    r->allowed = bytes;
    r->read = 0;
    // A total of zero gives the body no overall deadline, only ioTimeout per wait.
    r->bodyDeadline = total.count() > 0;
    if (r->bodyDeadline)
        r->deadline = Clock::now() + total;
    if (bytes == 0)
        return true;
    std::atomic<size_t> &inFlight = r->server->bodiesInFlight_;
    size_t was = inFlight.load();
    // The compare-and-swap loop keeps concurrent requests from passing bodyBytesInFlight together.
    // With a budget of 64 MiB and 60 MiB reserved, a request for 8 MiB is refused and nothing is
    // reserved.
    do {
        if (was + bytes > r->server->limits_.bodyBytesInFlight)
            return false;
    } while (!inFlight.compare_exchange_weak(was, was + bytes));
    r->reserved += bytes;
    return true;
}

void TransportServer::closeAfterResponse()
{
    if (current)
        current->closeAfter = true;
}

bool TransportServer::bodyTooLarge()
{
    return current && current->over;
}

bool TransportServer::admit(const std::string &address)
{
    const std::lock_guard lock(countMutex_);
    // operator[] creates a zero entry, so a refused first connection erases it again, and refused
    // addresses leave nothing behind.
    int &mine = perAddress_[address];
    if (open_ >= limits_.maxConnections || mine >= limits_.maxConnectionsPerAddress) {
        if (mine == 0)
            perAddress_.erase(address);
        return false;
    }
    ++mine;
    ++open_;
    return true;
}

void TransportServer::leave(const std::string &address)
{
    const std::lock_guard lock(countMutex_);
    --open_;
    const auto it = perAddress_.find(address);
    if (it != perAddress_.end() && --it->second <= 0)
        perAddress_.erase(it);
}

bool TransportServer::process_and_close_socket(socket_t sock)
{
    std::string address;
    int port = 0;
    peerOf(sock, false, address, port);
    // A refused connection is closed with no answer; returning true tells the caller the socket is
    // dealt with.
    if (!admit(address)) {
        ::close(sock);
        return true;
    }
    ::fcntl(sock, F_SETFL, ::fcntl(sock, F_GETFL) | O_NONBLOCK);
    const int one = 1;
    ::setsockopt(sock, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);

    // A TLS connection begins with a handshake record (0x16); a browser that was given http://
    // begins with a method name.
    const Clock::time_point handshakeEnd = Clock::now() + limits_.handshakeTime;
    unsigned char first = 0;
    SSL *ssl = nullptr;
    // MSG_PEEK leaves the byte in place for SSL_accept or answerPlainHttp.
    if (waitFor(sock, POLLIN, handshakeEnd, stopEvent_) && ::recv(sock, &first, 1, MSG_PEEK) == 1) {
        // A handshake record goes to TLS and an upper-case letter is taken as an HTTP method. Any
        // other byte, or a failed or late handshake, leaves ssl null, and the socket is simply
        // closed.
        if (first == 0x16) {
            ssl = SSL_new(tls_);
            if (ssl && SSL_set_fd(ssl, sock) == 1) {
                for (;;) {
                    const int n = SSL_accept(ssl);
                    if (n == 1)
                        break;
                    const int e = SSL_get_error(ssl, n);
                    if ((e == SSL_ERROR_WANT_READ && waitFor(sock, POLLIN, handshakeEnd, stopEvent_))
                        || (e == SSL_ERROR_WANT_WRITE && waitFor(sock, POLLOUT, handshakeEnd, stopEvent_)))
                        continue;
                    ERR_clear_error();
                    SSL_free(ssl);
                    ssl = nullptr;
                    break;
                }
            } else if (ssl) {
                SSL_free(ssl);
                ssl = nullptr;
            }
        } else if (std::isupper(first)) {
            answerPlainHttp(sock, handshakeEnd, stopEvent_);
        }
    }

    if (ssl) {
        TlsStream stream(ssl, sock, limits_, stopEvent_);
        TransportRequest request;
        for (int count = 0; count < limits_.requestsPerConnection; ++count) {
            // Between requests the connection waits at most keepAlive; SSL_pending covers a next
            // request that has already been decrypted.
            if (SSL_pending(ssl) == 0 && !waitFor(sock, POLLIN, Clock::now() + limits_.keepAlive, stopEvent_))
                break;
            // Each request gets fresh limits. The object lives past the loop, so the last
            // request's flags decide the lingering close.
            request = TransportRequest();
            request.server = this;
            request.deadline = Clock::now() + limits_.headTime;
            current = &request;
            bool closed = false;
            // On the last allowed request, cpp-httplib is told to close the connection.
            const bool ok = process_request(stream, count + 1 == limits_.requestsPerConnection, closed,
                                            [](httplib::Request &) {});
            current = nullptr;
            // The body reservation is given back whether the request succeeded or not.
            bodiesInFlight_ -= request.reserved;
            if (!ok || closed || request.closeAfter || request.over)
                break;
        }
        SSL_shutdown(ssl);
        ERR_clear_error();
        SSL_free(ssl);
        // After a refused or over-long body the client may still be sending it, so the rest is
        // drained before the close.
        if (request.closeAfter || request.over)
            lingeringClose(sock, stopEvent_);
    }
    ::close(sock);
    leave(address);
    // The socket is closed here and the address count released, whatever happened, so true is
    // always returned.
    return true;
}
