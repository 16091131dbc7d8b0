// The phone page server: TLS, listening, the security headers, the routes, and the request helpers
// its parts share.

#include "web/web_server_parts.h"

#include "common/clock.h"
#include "common/comma_text.h"
#include "common/suggestion_store.h"
#include "db/db.h"
#include "db/dialect.h"
#include "db/photo_schema.h"
#include "reports/detail_grid_store.h"
#include "reports/photo_store.h"
#include "reports/report_suggestion_store.h"
#include "reports/weather.h"
#include "labour_check/day_limit.h"
#include "web/phone_pages.h"
#include "web/phone_report_store.h"
#include "web/web_accounts.h"
#include "web/web_sessions.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QUrl>
#include <QUrlQuery>

#include <httplib.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <condition_variable>
#include <shared_mutex>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <mutex>
#include <thread>

namespace web_server_parts {

FormValues formOf(const httplib::Request &req)
{
    // A GET or other non-POST request takes its fields from the query string; a POST takes them
    // from a multipart body or from a URL-encoded body, and no other body type is read.
    FormValues out;
    if (req.method != "POST") {
        for (const auto &[k, v] : req.params)
            out.emplace(k, v);
    } else if (req.is_multipart_form_data()) {
        // Files (the photos) are read where they are wanted, not copied into the fields.
        for (const auto &[k, part] : req.files)
            if (part.filename.empty())
                out.emplace(k, part.content);
    } else {
        // A "+" in a form stands for a blank; QUrlQuery decodes the rest.
        QByteArray body = QByteArray::fromStdString(req.body);
        // The plus signs are turned into %20 before decoding, so a plus the browser sent as %2B
        // still decodes to "+" rather than a blank.
        body.replace('+', "%20");
        // Latin-1 is enough here because a URL-encoded body is ASCII, and UTF-8 characters arrive
        // percent-encoded for QUrlQuery to decode.
        const QUrlQuery query(QString::fromLatin1(body));
        for (const auto &[k, v] : query.queryItems(QUrl::FullyDecoded))
            out.emplace(k.toStdString(), v.toStdString());
    }
    return out;
}

QString param(const FormValues &form, const char *name)
{
    // A field that is missing gives a null QString, so callers cannot tell it apart from one that
    // was never sent.
    const auto it = form.find(name);
    return it == form.end() ? QString() : QString::fromStdString(it->second);
}

std::string cookie(const httplib::Request &req, const char *name)
{
    // Scans the Cookie header one "name=value" pair at a time. For example, with "a=1; sid=xyz"
    // and name "sid", the first part "a=1" does not match, then the space is skipped and "sid=xyz"
    // gives "xyz". The key includes "=", so "sidx=..." never matches. The first matching pair
    // wins, and an absent header gives an empty string.
    const std::string header = req.get_header_value("Cookie");
    const std::string key = std::string(name) + "=";
    size_t at = 0;
    while (at < header.size()) {
        // Skips the separators and blanks between pairs, so "a=1;;  b=2" still finds b.
        while (at < header.size() && (header[at] == ' ' || header[at] == ';'))
            ++at;
        const size_t end = header.find(';', at);
        const std::string part = header.substr(at, end == std::string::npos ? std::string::npos : end - at);
        if (part.compare(0, key.size(), key) == 0)
            return part.substr(key.size());
        if (end == std::string::npos)
            break;
        at = end + 1;
    }
    return {};
}

std::string cookieHeader(const char *name, const std::string &value, long long maxAge)
{
    // The cookie is sent only over HTTPS, is hidden from scripts and is not sent on cross-site
    // requests. A maxAge of 0, as logout uses, tells the browser to drop it.
    return std::string(name) + "=" + value
           + "; Path=/; Secure; HttpOnly; SameSite=Strict; Max-Age=" + std::to_string(maxAge);
}

void html(httplib::Response &res, int status, const QByteArray &page)
{
    res.status = status;
    // The page bytes are copied into the response together with a UTF-8 HTML type.
    res.set_content(page.constData(), size_t(page.size()), "text/html; charset=utf-8");
}

void redirect(httplib::Response &res, const QString &to)
{
    // 303 makes the browser follow with a GET, so reloading after a POST does not send the form
    // again.
    res.status = 303;
    res.set_header("Location", to.toStdString());
}

}  // namespace web_server_parts

using namespace web_server_parts;

namespace {

const char *const FormType = "application/x-www-form-urlencoded";
// A report's form: its fields, two lists of 100 rows at nine fields a row, and its photos.
constexpr size_t MaxReportParts = 4096;

QByteArray loginFirstPage()
{
    return messagePage(
        QStringLiteral("ログインしてください"),
        QStringLiteral("ログインの有効期限が切れました。もう一度ログインしてください。何も登録していません。"),
        QStringLiteral("/login"), QStringLiteral("ログイン画面へ"));
}

QByteArray tooLargePage(const WebServerOptions &o, bool upload)
{
    return messagePage(QStringLiteral("送信されたデータが大きすぎます"),
                       upload ? QStringLiteral("写真は1回の登録で合わせて %1 まで送信できます。写真を減らして、"
                                               "何回かに分けて登録してください。何も登録していません。")
                                    .arg(byteSizeText(qint64(o.maxUploadBytes)))
                              : QStringLiteral("送信できるのは %1 KB までです。何も登録していません。")
                                    .arg(o.maxRequestBytes / 1024),
                       QStringLiteral("/"), QStringLiteral("最初の画面へ"));
}

// A refusal given before the body is read: the connection is not used again, or the body
// would be read as the next request.
void refuse(httplib::Response &res, int status, const QByteArray &page)
{
    // Sets the status and the page first, then marks the connection for closing, so the refusal is
    // still delivered before the socket ends.
    html(res, status, page);
    res.set_header("Connection", "close");
    TransportServer::closeAfterResponse();
}

}  // namespace

void WebServer::Impl::setup()
{
    httplib::Server &svr = *server;
    // Set to the larger of the two limits, 40 MiB with the defaults, so that cpp-httplib never
    // cuts off an upload this handler has already allowed. The smaller per-route limit is enforced
    // below.
    svr.set_payload_max_length(std::max(o.maxRequestBytes, o.maxUploadBytes));
    // These headers go on every response. Scripts, styles and images may come only from this
    // server, the pages cannot be framed, and nothing is cached or sent as a referrer.
    svr.set_default_headers({
        {"Content-Security-Policy",
         "default-src 'none'; script-src 'self'; style-src 'self'; img-src 'self'; connect-src 'self'; "
         "form-action 'self'; frame-ancestors 'none'; base-uri 'none'; manifest-src 'self'; worker-src 'self'"},
        {"X-Content-Type-Options", "nosniff"},
        {"X-Frame-Options", "DENY"},
        {"Referrer-Policy", "no-referrer"},
        {"Strict-Transport-Security", "max-age=31536000"},
        {"Cache-Control", "no-store"},
        {"Cross-Origin-Opener-Policy", "same-origin"},
        {"Permissions-Policy", "geolocation=(), microphone=()"},
    });

    // Every body is refused or given its allowance here, before any of it is read: forms come
    // URL-encoded or multipart; only a logged-in phone's report (with its photos) may be larger
    // than a form, chunked or not; and the bodies being received at once stay within their cap.
    svr.set_pre_routing_handler([this](const httplib::Request &req, httplib::Response &res) {
        // A missing Content-Length counts as 0. strtoull also yields 0 for text that is not a
        // number, so such a request is treated as bodyless unless it is chunked.
        const std::string length = req.get_header_value("Content-Length");
        const bool chunked = req.get_header_value("Transfer-Encoding").find("chunked") != std::string::npos;
        const unsigned long long bytes = length.empty() ? 0 : std::strtoull(length.c_str(), nullptr, 10);
        // A request with no body reserves nothing. Bodyless non-POST requests go straight to
        // routing, while a bodyless POST still has its content type checked below.
        if (!chunked && bytes == 0) {
            TransportServer::allowBody(0, std::chrono::seconds(0));
            if (req.method != "POST")
                return httplib::Server::HandlerResponse::Unhandled;
        }
        // The check is a prefix match, so "application/x-www-form-urlencoded; charset=UTF-8"
        // passes. Any other type is refused before the body is read.
        if (req.method == "POST" && req.get_header_value("Content-Type").rfind(FormType, 0) != 0
            && !req.is_multipart_form_data()) {
            refuse(res, 415,
                   messagePage(QStringLiteral("送信の形式が正しくありません"),
                               QStringLiteral("このページのフォームから送信してください。何も登録していません。"),
                               QStringLiteral("/"), QStringLiteral("最初の画面へ")));
            return httplib::Server::HandlerResponse::Handled;
        }
        // Only a multipart POST to /report gets the upload limit; every other body gets the form
        // limit.
        const bool upload = req.method == "POST" && req.path == "/report" && req.is_multipart_form_data();
        const size_t limit = upload ? o.maxUploadBytes : o.maxRequestBytes;
        // For example, a 300 KiB URL-encoded POST exceeds the 256 KiB form limit and gets a 413
        // here. A 5 MiB multipart /report is within 40 MiB and goes on.
        if (bytes > limit) {
            refuse(res, 413, tooLargePage(o, upload));
            return httplib::Server::HandlerResponse::Handled;
        }
        if (!chunked && bytes == 0)
            return httplib::Server::HandlerResponse::Unhandled;
        // More than a form's worth only with a session; a form's worth within a minute.
        std::chrono::seconds total(60);
        // A chunked upload, or one over the form limit, is admitted only with a session. The
        // session lookup runs on a database thread. For such a body the time allowance is 0,
        // whereas a form's worth keeps 60 seconds.
        if (upload && (chunked || bytes > o.maxRequestBytes)) {
            bool loggedIn = false;
            database([&] { loggedIn = session(req).has_value(); });
            if (!loggedIn) {
                refuse(res, 403, loginFirstPage());
                return httplib::Server::HandlerResponse::Handled;
            }
            total = std::chrono::seconds(0);
        }
        // A chunked body's length is unknown, so the whole route limit is reserved. If the bodies
        // already being received leave too little room, the phone is asked to retry after 10
        // seconds.
        if (!TransportServer::allowBody(chunked ? limit : size_t(bytes), total)) {
            res.set_header("Retry-After", "10");
            refuse(
                res, 503,
                messagePage(QStringLiteral("混み合っています"),
                            QStringLiteral("ほかの写真を受け取っているところです。少し待ってから、もう一度 登　録 "
                                           "を押してください。何も登録していません。"),
                            QStringLiteral("/"), QStringLiteral("最初の画面へ")));
            return httplib::Server::HandlerResponse::Handled;
        }
        return httplib::Server::HandlerResponse::Unhandled;
    });
    svr.set_error_handler(
        httplib::Server::HandlerWithResponse([this](const httplib::Request &req, httplib::Response &res) {
            // This catches bodies the transport cut off after routing had already accepted them.
            if (TransportServer::bodyTooLarge()) {
                // More than its allowance was sent (chunked, or longer than it said).
                res.status = 413;
                res.set_header("Connection", "close");
                html(res, 413, tooLargePage(o, req.path == "/report" && req.is_multipart_form_data()));
                return httplib::Server::HandlerResponse::Handled;
            }
            // A route that wrote its own page keeps it; only bare statuses get the generic page
            // below.
            if (!res.body.empty())
                return httplib::Server::HandlerResponse::Unhandled;
            // After a 400 or 413 the body may not have been consumed, so the connection is not
            // reused.
            if (res.status == 400 || res.status == 413)
                TransportServer::closeAfterResponse();  // its body may be unread
            QString title, text;
            switch (res.status) {
            case 404:
                title = QStringLiteral("ページが見つかりません");
                text = QStringLiteral("このアドレスのページはありません。");
                break;
            case 413:
                title = QStringLiteral("送信されたデータが大きすぎます");
                if (req.path == "/report" && req.is_multipart_form_data())
                    text = QStringLiteral("写真は1回の登録で合わせて %1 まで送信できます。写真を減らして、"
                                          "何回かに分けて登録してください。何も登録していません。")
                               .arg(byteSizeText(qint64(o.maxUploadBytes)));
                else
                    text = QStringLiteral("送信できるのは %1 KB までです。何も登録していません。")
                               .arg(o.maxRequestBytes / 1024);
                break;
            case 405:
                title = QStringLiteral("この操作はできません");
                text = QStringLiteral("このページのボタンから操作してください。");
                break;
            default:
                title = QStringLiteral("リクエストが正しくありません");
                text = QStringLiteral("このページのボタンから操作してください。何も登録していません。");
            }
            // The status chosen by cpp-httplib or the route is kept; only the page text changes
            // with it.
            html(res, res.status, messagePage(title, text, QStringLiteral("/"), QStringLiteral("最初の画面へ")));
            return httplib::Server::HandlerResponse::Handled;
        }));
    // DbError is caught first for its own text. An exception of unknown type leaves the detail
    // empty. The detail is both logged to stderr and shown on the 503 page.
    svr.set_exception_handler([](const httplib::Request &, httplib::Response &res, std::exception_ptr ep) {
        QString detail;
        try {
            std::rethrow_exception(ep);
        } catch (const DbError &e) {
            detail = e.text();
        } catch (const std::exception &e) {
            detail = QString::fromUtf8(e.what());
        } catch (...) {
        }
        std::fprintf(stderr, "sitelog --serve: %s\n", detail.toUtf8().constData());
        html(res, 503,
             messagePage(QStringLiteral("処理できませんでした"),
                         QStringLiteral("サーバーで処理できませんでした。何も登録していません。\n") + detail,
                         QStringLiteral("/"), QStringLiteral("最初の画面へ")));
    });

    // Pages that need a login send a phone without one to the login page; a form without its
    // session's token changes nothing.
    auto pageOn = [this](const httplib::Request &req, httplib::Response &res, const auto &body) {
        // The lookup of the session and the page's work share one database call, so the page sees
        // the session it was checked against.
        database([&] {
            const auto s = session(req);
            if (!s) {
                // A POST without a session gets a page rather than a redirect, so the phone sees
                // that nothing was saved.
                if (req.method == "POST")
                    html(res, 403, loginFirstPage());
                else
                    redirect(res, QStringLiteral("/login"));
                return;
            }
            // The form's token is checked against the token stored in the session. The refusal
            // page carries the user and token, so its own forms stay usable.
            if (req.method == "POST" && !formTokenValid(req, s->second)) {
                html(res, 403,
                     messagePage(QStringLiteral("送信を受け付けられません"),
                                 QStringLiteral("画面の確認用の情報が正しくありません。ページを開き直してください"
                                                "。何も登録していません。"),
                                 QStringLiteral("/"), QStringLiteral("最初の画面へ"),
                                 QString::fromStdString(s->second.user), QString::fromStdString(s->second.csrf)));
                return;
            }
            if (req.method == "GET") {
                const auto access = readAccess();
                body(req, res, s->first, s->second);
            } else {
                body(req, res, s->first, s->second);
            }
        });
    };
    // The page's work runs on a database thread; the request was read on its connection's.
    auto page = [pageOn](auto body) {
        return [pageOn, body](const httplib::Request &req, httplib::Response &res) { pageOn(req, res, body); };
    };

    // A phone that is already logged in is sent to the project list rather than shown the login
    // form again.
    svr.Get("/login", [this](const httplib::Request &req, httplib::Response &res) {
        bool loggedIn = false;
        database([&] { loggedIn = session(req).has_value(); });
        if (loggedIn)
            redirect(res, QStringLiteral("/"));
        else
            loginGet(req, res);
    });
    svr.Post("/login", [this](const httplib::Request &req, httplib::Response &res) { loginPost(req, res); });
    // Removes the session on the server and also clears the cookie with Max-Age 0; the route runs
    // through page, so a valid form token is required.
    svr.Post("/logout", page([this](const httplib::Request &, httplib::Response &res, const std::string &token,
                                    const Session &) {
                 sessions.remove(token);
                 res.set_header("Set-Cookie", cookieHeader(SessionCookie, "", 0));
                 redirect(res, QStringLiteral("/login"));
             }));
    svr.Get("/",
            page([this](const httplib::Request &, httplib::Response &res, const std::string &, const Session &s) {
                // The user and the session's token are passed into the page so that its forms can
                // send the token back.
                html(res, 200,
                     projectsPage(runningProjects(db()), QString::fromStdString(s.user),
                                  QString::fromStdString(s.csrf)));
            }));
    svr.Get("/report", page([this](const httplib::Request &req, httplib::Response &res, const std::string &,
                                   const Session &s) { reportGet(req, res, s); }));
    // The report form is read here part by part: a long labour list has more parts than
    // cpp-httplib's own form reading takes (1,024), and the photos are read once, into their parts.
    svr.Post("/report", [this, pageOn](const httplib::Request &req, httplib::Response &res,
                                       const httplib::ContentReader &content) {
        // The session is checked before any of the body is read, so a phone without a login never
        // has its photos received.
        bool loggedIn = false;
        database([&] { loggedIn = session(req).has_value(); });
        if (!loggedIn) {
            refuse(res, 403, loginFirstPage());
            return;
        }
        // The request is copied so that the parts read below can be added to the copy's files and
        // body, which formOf and reportPost then read.
        httplib::Request whole = req;
        bool read = false;
        if (req.is_multipart_form_data()) {
            size_t parts = 0;
            // last points at the part being filled. Data that arrives before any part header makes
            // the read fail.
            auto last = whole.files.end();
            read = content(
                [&](const httplib::MultipartFormData &part) {
                    // Counting stops the read once 4096 parts have arrived, and the read then
                    // fails with a 400.
                    if (++parts > MaxReportParts)
                        return false;
                    // Each part is stored under its field name, and its content grows as the
                    // chunks for it arrive.
                    last = whole.files.emplace(part.name, part);
                    return true;
                },
                [&](const char *data, size_t size) {
                    if (last == whole.files.end())
                        return false;
                    last->second.content.append(data, size);
                    return true;
                });
        } else {
            read = content([&](const char *data, size_t size) {
                whole.body.append(data, size);
                return true;
            });
        }
        // A failed read is a 413 if the transport saw too many bytes, and a 400 otherwise (for
        // example too many parts or bad framing).
        if (!read) {
            if (TransportServer::bodyTooLarge())
                refuse(res, 413, tooLargePage(o, req.is_multipart_form_data()));
            else
                refuse(
                    res, 400,
                    messagePage(QStringLiteral("リクエストが正しくありません"),
                                QStringLiteral("このページのボタンから操作してください。何も登録していません。"),
                                QStringLiteral("/"), QStringLiteral("最初の画面へ")));
            return;
        }
        // The session is checked again here, along with the form token, on the database thread.
        pageOn(whole, res,
               [this](const httplib::Request &r, httplib::Response &out, const std::string &token,
                      const Session &s) { reportPost(r, out, token, s); });
    });
    svr.Get("/suggest", page([this](const httplib::Request &req, httplib::Response &res, const std::string &,
                                    const Session &) {
                const FormValues form = formOf(req);
                // Only the lists "syubetu" and "saibetu" are answered; any other name gives a 400
                // page.
                const QString list = param(form, "list");
                QStringList values;
                if (list == QLatin1String("syubetu"))
                    values = syubetuSuggestions(db(), param(form, "kousyu"));
                else if (list == QLatin1String("saibetu"))
                    values = saibetuSuggestions(db(), param(form, "kousyu"), param(form, "syubetu"));
                else {
                    html(res, 400,
                         messagePage(QStringLiteral("リクエストが正しくありません"),
                                     QStringLiteral("候補の一覧の名前が正しくありません。"), QStringLiteral("/"),
                                     QStringLiteral("最初の画面へ")));
                    return;
                }
                // The suggestions are returned as a compact JSON array of strings for the page's
                // script.
                const QByteArray json =
                    QJsonDocument(QJsonArray::fromStringList(values)).toJson(QJsonDocument::Compact);
                res.set_content(json.constData(), size_t(json.size()), "application/json; charset=utf-8");
            }));
    // The id is limited to 1–9 digits and the name to exactly 64 lowercase hex characters, so
    // nothing else reaches photoGet.
    svr.Get(R"(/photo/(\d{1,9})/([0-9a-f]{64})\.jpg)",
            page([this](const httplib::Request &req, httplib::Response &res, const std::string &,
                        const Session &) { photoGet(req, res); }));
    svr.Get("/static/app.css", [](const httplib::Request &, httplib::Response &res) {
        const QByteArray css = phoneStyleSheet();
        res.set_content(css.constData(), size_t(css.size()), "text/css; charset=utf-8");
    });
    svr.Get("/static/app.js", [](const httplib::Request &, httplib::Response &res) {
        const QByteArray js = phoneScript();
        res.set_content(js.constData(), size_t(js.size()), "text/javascript; charset=utf-8");
    });
    phoneAppRoutes();
    // The weather pictures are the editor's icons; the name of the file comes from the program.
    svr.Get(R"(/weather/(\d{1,2})\.ico)", [this](const httplib::Request &req, httplib::Response &res) {
        // The pattern allows at most two digits, so stoi cannot overflow. A number with no icon
        // gives an empty name and then a 404.
        const QString file = weatherIconFile(std::stoi(req.matches[1].str()));
        QFile f(QDir(o.weatherFolder).filePath(file));
        if (file.isEmpty() || !f.open(QIODevice::ReadOnly)) {
            res.status = 404;
            return;
        }
        // At most 1 MiB of the icon file is read.
        const QByteArray bytes = f.read(1024 * 1024);
        res.set_content(bytes.constData(), size_t(bytes.size()), "image/x-icon");
    });
}

WebServer::WebServer(WebServerOptions options) : d(std::make_unique<Impl>(std::move(options)))
{
}

WebServer::~WebServer()
{
    stop();
}

bool WebServer::bind(QString *error)
{
    // On failure the error text comes from serverTlsContext, and nothing else is set up.
    SSL_CTX *tls = serverTlsContext(d->o.certPath, d->o.keyPath, error);
    if (!tls)
        return false;
    TransportLimits limits;
    limits.maxConnections = d->o.maxConnections;
    limits.maxConnectionsPerAddress = d->o.maxConnectionsPerAddress;
    limits.handshakeTime = d->o.headTime;
    limits.headTime = d->o.headTime;
    // The shared budget is at least one largest body, so a single upload always fits. With the
    // defaults it is max(192 MiB, 40 MiB, 256 KiB) = 192 MiB.
    limits.bodyBytesInFlight = std::max({d->o.maxBodiesInFlight, d->o.maxUploadBytes, d->o.maxRequestBytes});
    d->server = std::make_unique<TransportServer>(tls, limits);
    try {
        // A hash of a random 8-byte password is made once here, and a failure to hash stops the
        // bind.
        d->dummyHash = hashPassword(randomToken(8).c_str());
    } catch (const std::exception &e) {
        *error = QString::fromUtf8(e.what());
        return false;
    }
    try {
        d->loadAuthority();
    } catch (const std::exception &e) {
        *error = QString::fromUtf8(e.what());
        return false;
    }
    // The flag is true only for the SqlCipher engine.
    d->fileEngine = d->o.database.engine == DbEngine::SqlCipher;
    // The routes and handlers are installed before the port is bound, so no request can arrive
    // without them.
    d->setup();
    const std::string host = d->o.host.toStdString();
    // With port 0 the system picks a free port, and port() reports it. A fixed port gives -1 when
    // binding fails.
    if (d->o.port == 0)
        d->boundPort = d->server->bind_to_any_port(host);
    else
        d->boundPort = d->server->bind_to_port(host, d->o.port) ? d->o.port : -1;
    if (d->boundPort >= 0)
        d->server->deepenBacklog();
    if (d->boundPort < 0) {
        *error = QStringLiteral("ポート %1 で待ち受けできません（ほかのプログラムが使用中か、権限がありません）。")
                     .arg(d->o.port);
        return false;
    }
    return true;
}

int WebServer::port() const
{
    return d->boundPort;
}

void WebServer::run()
{
    // At least one database worker is started, even if threads is 0 or negative.
    d->databaseWorkers.start(std::max(1, d->o.threads));
    d->refresher = std::thread([this] { d->refreshLists(); });
    // This blocks until stop(). The workers and refresher are already running, so the first
    // request can be served.
    d->server->listen_after_bind();
}

void WebServer::start()
{
    d->databaseWorkers.start(std::max(1, d->o.threads));
    d->refresher = std::thread([this] { d->refreshLists(); });
    d->thread = std::thread([this] { d->server->listen_after_bind(); });
}

// Also called by the destructor. It checks server and each thread, so it works after a failed bind
// or a second call.
void WebServer::stop()
{
    if (d->server)
        d->server->stop();
    if (d->thread.joinable())
        d->thread.join();
    {
        // stopping is set under the refresh mutex so that the refresher cannot miss the wake-up
        // between its check and its wait.
        const std::lock_guard lock(d->refreshMutex);
        d->stopping = true;
    }
    d->refreshWake.notify_all();
    if (d->refresher.joinable())
        d->refresher.join();
    // The database workers are stopped last, after the listener and refresher that use them have
    // ended.
    d->databaseWorkers.stop();
}
