#pragma once
// Internal to the phone page's server: what its parts (the server's setup, the login, the report
// pages) share. Not for use outside src/web.

#include "web/phone_pages.h"
#include "web/phone_report_store.h"
#include "web/web_accounts.h"
#include "web/web_server.h"
#include "web/web_sessions.h"
#include "web/web_transport.h"

#include "common/suggestion_store.h"
#include "db/db.h"
#include "reports/detail_grid_store.h"
#include "reports/photo_store.h"
#include "reports/report_suggestion_store.h"

#include <QSqlDatabase>

#include <httplib.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <deque>
#include <functional>
#include <future>
#include <map>
#include <mutex>
#include <optional>
#include <shared_mutex>
#include <stdexcept>
#include <utility>
#include <string>
#include <thread>
#include <vector>

namespace web_server_parts {

inline const char *const SessionCookie = "__Host-sitelog_session";
inline const char *const LoginCookie = "__Host-sitelog_login";
// A phone that has logged in before under a name (see LoginLimiter).
inline const char *const DeviceCookie = "__Host-sitelog_device";

// Each worker thread keeps a connection of its own to the database: a connection belongs to the
// thread that opened it, and opening an encrypted file costs a noticeable moment of key derivation.
struct ThreadConnection {
    quint64 server = 0;
    std::unique_ptr<DataModule> module;
};
inline thread_local ThreadConnection threadConnection;
// Set on the threads that may open and use a connection: the database workers and the thread that
// refreshes the suggestion lists. A connection's thread serves its I/O only.
inline thread_local bool databaseThread = false;

// The threads that do the database work of requests. A connection's thread reads the request and
// waits for its page here, so that however many connections are open (slow phones, idle ones),
// the database sees only these few threads and their connections.
class DatabaseWorkers {
public:
    void start(int count)
    {
        for (int i = 0; i < count; ++i)
            threads_.emplace_back([this] { work(); });
    }
    void stop()
    {
        {
            const std::lock_guard lock(mutex_);
            stopping_ = true;
        }
        wake_.notify_all();
        for (std::thread &t : threads_)
            t.join();
        threads_.clear();
    }
    // Runs `job` on a worker and waits for it; its exception is thrown here.
    void run(const std::function<void()> &job)
    {
        if (databaseThread) {
            job();
            return;
        }
        std::packaged_task<void()> task(job);
        std::future<void> done = task.get_future();
        {
            const std::lock_guard lock(mutex_);
            jobs_.push_back(&task);
        }
        wake_.notify_one();
        done.get();
    }

private:
    void work()
    {
        databaseThread = true;
        std::unique_lock lock(mutex_);
        for (;;) {
            wake_.wait(lock, [this] { return stopping_ || !jobs_.empty(); });
            if (jobs_.empty())
                break;
            std::packaged_task<void()> *task = jobs_.front();
            jobs_.pop_front();
            lock.unlock();
            (*task)();
            lock.lock();
        }
        lock.unlock();
        threadConnection.module.reset();
    }

    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<std::packaged_task<void()> *> jobs_;
    std::vector<std::thread> threads_;
    bool stopping_ = false;
};
inline std::atomic<quint64> serverSerial{0};
inline std::atomic<int> connectionSerial{0};

// The fields of a request: the query of a GET, the parts of a multipart form (what the report
// form sends: no size limit of the URL-encoded kind, and room for pictures), or a URL-encoded form
// (login and logout). Repeated names keep every value in the order sent.
using FormValues = std::multimap<std::string, std::string>;

FormValues formOf(const httplib::Request &req);
QString param(const FormValues &form, const char *name);
std::string cookie(const httplib::Request &req, const char *name);
std::string cookieHeader(const char *name, const std::string &value, long long maxAge);
void html(httplib::Response &res, int status, const QByteArray &page);
void redirect(httplib::Response &res, const QString &to);

}  // namespace web_server_parts

struct WebServer::Impl {
    explicit Impl(WebServerOptions options)
        : o(std::move(options)),
          sessions(o.sessionIdle, o.sessionLifetime),
          limiter(o.loginFailuresAllowed, o.loginWindow),
          serial(++web_server_parts::serverSerial)
    {
    }

    WebServerOptions o;
    std::unique_ptr<TransportServer> server;
    web_server_parts::DatabaseWorkers databaseWorkers;
    SessionStore sessions;
    LoginLimiter limiter;
    quint64 serial;
    std::array<std::mutex, 4> loginSlots;
    std::thread thread;
    int boundPort = -1;
    QString dummyHash;

    // Suggestion lists read across all reports take seconds on a large database and change
    // slowly: a thread of the server reads them at the start and every few minutes; a save adds
    // its own values at once.
    std::mutex cacheMutex;
    std::map<QString, QStringList> cache;
    std::thread refresher;
    std::mutex refreshMutex;
    std::condition_variable refreshWake;
    bool stopping = false;

    // On the file, reads run side by side and a save runs alone: a save that waited for the
    // file's lock behind a stream of page views would give up. A waiting save goes first.
    bool fileEngine = false;
    std::shared_mutex fileAccess;
    std::mutex fileGate;
    // A thread that reads already (a page's handler inside the GET wrapper) reads on under the
    // access it holds: queueing at the gate again, behind a save that waits for this very read to
    // end, would never end.
    inline static thread_local int readsHeld = 0;
    struct ReadAccess {
        std::shared_lock<std::shared_mutex> lock;
        bool counted = false;
        ReadAccess() = default;
        ReadAccess(std::shared_lock<std::shared_mutex> l) : lock(std::move(l)), counted(true) { ++readsHeld; }
        ReadAccess(ReadAccess &&other) noexcept
            : lock(std::move(other.lock)), counted(std::exchange(other.counted, false))
        {
        }
        ReadAccess &operator=(ReadAccess &&) = delete;
        ~ReadAccess()
        {
            if (counted)
                --readsHeld;
        }
    };
    ReadAccess readAccess()
    {
        if (!fileEngine || readsHeld > 0)
            return {};
        { const std::lock_guard gate(fileGate); }
        return ReadAccess(std::shared_lock(fileAccess));
    }
    struct WriteAccess {
        std::unique_lock<std::mutex> gate;
        std::unique_lock<std::shared_mutex> access;
    };
    WriteAccess writeAccess()
    {
        if (!fileEngine)
            return {};
        WriteAccess w{std::unique_lock(fileGate), {}};
        w.access = std::unique_lock(fileAccess);
        return w;
    }

    // Runs `job` where the database may be used (see DatabaseWorkers).
    void database(const std::function<void()> &job) { databaseWorkers.run(job); }

    QSqlDatabase db()
    {
        if (!web_server_parts::databaseThread)
            throw std::logic_error("the database is used from a connection's thread");
        web_server_parts::ThreadConnection &t = web_server_parts::threadConnection;
        if (t.server != serial || !t.module || !t.module->isOpen()) {
            t.module.reset();
            auto module = std::make_unique<DataModule>(
                o.database, QStringLiteral("web_%1").arg(++web_server_parts::connectionSerial));
            module->open();
            t.module = std::move(module);
            t.server = serial;
        }
        return t.module->db();
    }

    // The lists and how each is read.
    static std::vector<std::pair<QString, std::function<QStringList(const QSqlDatabase &)>>> listReaders()
    {
        std::vector<std::pair<QString, std::function<QStringList(const QSqlDatabase &)>>> out;
        for (const char *column : {"InputMan", "Kousyu", "Tani"})
            out.emplace_back(QLatin1String(column), [column](const QSqlDatabase &db) {
                return suggestionValues(db, QLatin1String(column), QStringLiteral("T_ConstructionSitelog"));
            });
        for (const auto &[table, column] : {std::pair{"T_MrkLaborer", "LaborType"}, std::pair{"T_MrkLaborer", "Laborer"},
                                            std::pair{"T_OutsourcingLaborer", "Outsourcing_Type"},
                                            std::pair{"T_OutsourcingLaborer", "VendorName"},
                                            std::pair{"T_OutsourcingLaborer", "LaborType"},
                                            std::pair{"T_OutsourcingLaborer", "Laborer"}})
        {
            // Named copies: a lambda may not capture structured bindings (clang refuses it).
            const char *const tableName = table;
            const char *const columnName = column;
            out.emplace_back(QLatin1String(tableName) + QLatin1Char('.') + QLatin1String(columnName),
                             [tableName, columnName](const QSqlDatabase &db) {
                                 return detailSuggestions(db, QLatin1String(tableName), QLatin1String(columnName));
                             });
        }
        return out;
    }

    QStringList cached(const QSqlDatabase &db, const QString &key)
    {
        {
            const std::lock_guard lock(cacheMutex);
            const auto it = cache.find(key);
            if (it != cache.end())
                return it->second;
        }
        for (const auto &[name, read] : listReaders())
            if (name == key) {
                QStringList values = read(db);
                const std::lock_guard lock(cacheMutex);
                cache[key] = values;
                return values;
            }
        return {};
    }

    // A value just saved joins its list in order.
    void remember(const QString &key, const QString &value)
    {
        if (value.isEmpty())
            return;
        const std::lock_guard lock(cacheMutex);
        const auto it = cache.find(key);
        if (it == cache.end() || it->second.contains(value))
            return;
        QStringList &list = it->second;
        list.insert(std::lower_bound(list.begin(), list.end(), value), value);
    }

    void refreshLists()
    {
        web_server_parts::databaseThread = true;
        for (;;) {
            for (const auto &[name, read] : listReaders()) {
                try {
                    const auto access = readAccess();
                    QStringList values = read(db());
                    const std::lock_guard lock(cacheMutex);
                    cache[name] = values;
                } catch (const DbError &e) {
                    std::fprintf(stderr, "sitelog --serve: %s\n", e.text().toUtf8().constData());
                }
            }
            std::unique_lock lock(refreshMutex);
            if (refreshWake.wait_for(lock, std::chrono::minutes(5), [this] { return stopping; }))
                break;
        }
        web_server_parts::threadConnection.module.reset();
    }

    // The request's session, while its account is as it was at the login: `--remove-user` runs in
    // another process, so the account is looked up at every request, and a session whose account
    // is gone (or has a new password) ends there.
    std::optional<std::pair<std::string, Session>> session(const httplib::Request &req)
    {
        const std::string token = web_server_parts::cookie(req, web_server_parts::SessionCookie);
        const std::optional<Session> s = sessions.find(token);
        if (!s)
            return std::nullopt;
        std::optional<QString> hash;
        {
            const auto access = readAccess();
            hash = passwordHashOf(db(), QString::fromStdString(s->user));
        }
        if (!hash || !sameSecret(hash->toStdString(), s->account)) {
            sessions.remove(token);
            return std::nullopt;
        }
        return std::pair{token, *s};
    }

    // A form's token must be the session's: a page of another site cannot know it.
    bool formTokenValid(const httplib::Request &req, const Session &s)
    {
        return sameSecret(web_server_parts::param(web_server_parts::formOf(req), "csrf").toStdString(), s.csrf);
    }

    void setup();
    // The service worker, manifest, icons, the photos large and the office's certificate
    // authority (web_server_offline.cpp).
    void phoneAppRoutes();
    void largePhotoGet(const httplib::Request &req, httplib::Response &res);
    void loadAuthority();
    QByteArray caDer;       // the authority's certificate as phones install it (none with --cert)
    QString caFingerprint;  // and its SHA-256 fingerprint, shown on the login page
    void loginGet(const httplib::Request &req, httplib::Response &res, const QString &message = QString(),
                  int status = 200, const QString &name = QString());
    void loginPost(const httplib::Request &req, httplib::Response &res);
    void recordLogin(const QString &what, const QString &name, const std::string &address);
    std::mutex loginLogMutex;
    void reportGet(const httplib::Request &req, httplib::Response &res, const Session &s);
    void reportPost(const httplib::Request &req, httplib::Response &res, const std::string &token,
                    const Session &s);

    // Photos of a save that was not stored (a question, a refusal), kept for the next 登録 of
    // that page in the same session, for a while and in a bounded number.
    struct PendingPhotos {
        std::string session;
        std::chrono::steady_clock::time_point until;
        QVector<ReportPhoto> photos;
    };
    std::mutex pendingMutex;
    std::map<std::string, PendingPhotos> pending;
    static constexpr size_t MaxPendingSets = 16;

    std::string keepPending(const std::string &session, const QVector<ReportPhoto> &photos)
    {
        const auto now = std::chrono::steady_clock::now();
        std::string key = randomToken(16);
        const std::lock_guard lock(pendingMutex);
        // One waiting set per session; the oldest go first when there are too many.
        for (auto it = pending.begin(); it != pending.end();)
            it = (it->second.session == session || it->second.until < now) ? pending.erase(it) : std::next(it);
        while (pending.size() >= MaxPendingSets)
            pending.erase(std::min_element(pending.begin(), pending.end(), [](const auto &a, const auto &b) {
                return a.second.until < b.second.until;
            }));
        pending[key] = {session, now + o.sessionIdle, photos};
        return key;
    }
    bool hasPending(const std::string &session, const std::string &key)
    {
        const std::lock_guard lock(pendingMutex);
        const auto it = pending.find(key);
        return it != pending.end() && it->second.session == session
               && it->second.until >= std::chrono::steady_clock::now();
    }
    // The set of the page, taken away; nothing when it has expired or is another session's.
    std::optional<QVector<ReportPhoto>> takePending(const std::string &session, const std::string &key)
    {
        const std::lock_guard lock(pendingMutex);
        const auto it = pending.find(key);
        if (it == pending.end() || it->second.session != session
            || it->second.until < std::chrono::steady_clock::now())
            return std::nullopt;
        QVector<ReportPhoto> photos = std::move(it->second.photos);
        pending.erase(it);
        return photos;
    }
    void fillLists(const QSqlDatabase &db, ReportPageInput &in);
    QString readForm(const std::multimap<std::string, std::string> &form, PhoneReport &report);
    QString readPhotos(const QSqlDatabase &db, const std::vector<const httplib::MultipartFormData *> &uploads,
                       const QString &caption, PhoneReport &report, int *status);
    void photoGet(const httplib::Request &req, httplib::Response &res);
};
