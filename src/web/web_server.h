#pragma once
// The phone page's HTTPS server (`sitelog --serve`): cpp-httplib over OpenSSL, a pool of worker
// threads each with its own connection to the program's database, sessions, CSRF tokens and the
// login brake. Runs without a display.

#include "db/data_module.h"

#include <QString>

#include <chrono>
#include <memory>

struct WebServerOptions {
    DbSettings database;
    QString host = QStringLiteral("0.0.0.0");
    int port = 8443;  // 0: any free port (tests)
    QString certPath;
    QString keyPath;
    QString caCertPath;     // the office's certificate authority, offered to phones (none with --cert)
    QString weatherFolder;  // the weather icons (天気 beside the program)
    std::chrono::seconds sessionIdle{30 * 60};
    std::chrono::seconds sessionLifetime{12 * 60 * 60};
    int loginFailuresAllowed = 5;
    std::chrono::seconds loginWindow{5 * 60};
    size_t maxRequestBytes = 256 * 1024;  // a form's fields
    // A report's save with photos from the phone's camera (each photo also within the editor's
    // limit for one photo). Only a logged-in phone may send more than maxRequestBytes.
    size_t maxUploadBytes = 40 * 1024 * 1024;
    int maxPhotosPerSave = 20;
    // Threads that do the database work of requests, each with its own connection.
    int threads = 16;
    // Connections open at once, in all and from one address; each holds a thread of its own
    // while open (a phone's browser opens up to six).
    int maxConnections = 512;
    int maxConnectionsPerAddress = 24;
    // A connection's TLS handshake, and each request's line and headers, must come within this.
    std::chrono::milliseconds headTime{5000};
    // The bytes of all request bodies being received at once (the photos of several saves).
    size_t maxBodiesInFlight = 192 * 1024 * 1024;
    // Logins, failed logins and brakes are appended here (empty: the terminal only).
    QString loginLogPath;
};

class WebServer {
public:
    explicit WebServer(WebServerOptions options);
    ~WebServer();
    WebServer(const WebServer &) = delete;
    WebServer &operator=(const WebServer &) = delete;

    // Loads the certificate and binds the port; false with a Japanese message when it cannot.
    bool bind(QString *error);
    int port() const;
    // Serves until stop() (blocks the calling thread).
    void run();
    // Serves on a thread of its own; stop() ends it.
    void start();
    void stop();

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};
