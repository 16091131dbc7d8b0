#pragma once
// The phone page's connections, under cpp-httplib's request parsing and routing: TLS (1.2 with
// AEAD suites only, or 1.3), a thread per open connection from a pool that grows on demand, and the
// limits that keep slow, idle and oversized clients from taking the server: connections per
// address and in all, a short time for the handshake and for each request's head, a body
// allowance per request, a cap on the bytes of bodies in flight, and the connection closed after
// a refusal whose body was not read. Plain HTTP to the port is answered with a page that sends the
// browser to https.

#include <httplib.h>

#include <QString>

#include <atomic>
#include <chrono>
#include <map>
#include <mutex>
#include <string>

typedef struct ssl_ctx_st SSL_CTX;

struct TransportLimits {
    int maxConnections = 512;                       // open at once; each holds a thread while it is open
    int maxConnectionsPerAddress = 24;              // a phone's browser opens six at most
    std::chrono::milliseconds handshakeTime{5000};  // from the connection to the TLS handshake done
    std::chrono::milliseconds headTime{5000};       // from a request's first byte to its last header
    std::chrono::seconds keepAlive{5};              // an idle connection between requests
    std::chrono::seconds ioTimeout{10};             // one read or write of a body or a response
    int requestsPerConnection = 100;
    size_t bodyBytesInFlight = 192 * 1024 * 1024;  // all bodies being received at once
};

// A TLS server context for the certificate (with its chain) and key files; null with a message
// when they cannot be used.
SSL_CTX *serverTlsContext(const QString &certPath, const QString &keyPath, QString *error);

class TransportServer : public httplib::Server {
public:
    // Takes ownership of `tls`.
    TransportServer(SSL_CTX *tls, TransportLimits limits);
    ~TransportServer() override;
    bool is_valid() const override;

    // What the server's handlers tell about the request being served, on its own thread:
    // The body may be `bytes` long, read within `total` (zero: each read within the I/O timeout
    // only). False when the bodies in flight leave no room for it now.
    static bool allowBody(size_t bytes, std::chrono::seconds total);
    // The connection closes after this response (its body, if any, is not read).
    static void closeAfterResponse();
    // The request's body went over its allowance and was not read whole.
    static bool bodyTooLarge();

    // After binding: a queue of connections not yet accepted as long as the system allows
    // (cpp-httplib asks for 5; a burst of connections beyond it waits a second or more to retry).
    void deepenBacklog();
    // Ends the waits of every open connection, then the server.
    void stop();
    int openConnections() const { return open_; }

private:
    bool process_and_close_socket(socket_t sock) override;
    bool admit(const std::string &address);
    void leave(const std::string &address);

    SSL_CTX *tls_;
    TransportLimits limits_;
    std::mutex countMutex_;
    std::map<std::string, int> perAddress_;
    std::atomic<int> open_{0};
    std::atomic<size_t> bodiesInFlight_{0};
    int stopEvent_ = -1;  // readable once the server stops

    friend struct TransportRequest;
};
