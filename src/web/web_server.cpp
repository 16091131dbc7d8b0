#include "web/web_server.h"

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

namespace {

const char *const SessionCookie = "__Host-sitelog_session";
const char *const LoginCookie = "__Host-sitelog_login";
const char *const FormType = "application/x-www-form-urlencoded";

// Each worker thread keeps a connection of its own to the database: a connection belongs to the
// thread that opened it, and opening an encrypted file costs a noticeable moment of key derivation.
struct ThreadConnection {
    quint64 server = 0;
    std::unique_ptr<DataModule> module;
};
thread_local ThreadConnection threadConnection;
std::atomic<quint64> serverSerial{0};
std::atomic<int> connectionSerial{0};

// The fields of a request: the query of a GET, the parts of a multipart form (what the report
// form sends: no size limit of the URL-encoded kind, and room for pictures), or a URL-encoded form
// (login and logout). Repeated names keep every value in the order sent.
using FormValues = std::multimap<std::string, std::string>;

FormValues formOf(const httplib::Request &req)
{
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
        body.replace('+', "%20");
        const QUrlQuery query(QString::fromLatin1(body));
        for (const auto &[k, v] : query.queryItems(QUrl::FullyDecoded))
            out.emplace(k.toStdString(), v.toStdString());
    }
    return out;
}

QString param(const FormValues &form, const char *name)
{
    const auto it = form.find(name);
    return it == form.end() ? QString() : QString::fromStdString(it->second);
}

QStringList params(const FormValues &form, const std::string &name)
{
    QStringList out;
    const auto [from, to] = form.equal_range(name);
    for (auto it = from; it != to; ++it)
        out << QString::fromStdString(it->second);
    return out;
}

std::string cookie(const httplib::Request &req, const char *name)
{
    const std::string header = req.get_header_value("Cookie");
    const std::string key = std::string(name) + "=";
    size_t at = 0;
    while (at < header.size()) {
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
    return std::string(name) + "=" + value
           + "; Path=/; Secure; HttpOnly; SameSite=Strict; Max-Age=" + std::to_string(maxAge);
}

QByteArray loginFirstPage()
{
    return messagePage(
        QStringLiteral("ログインしてください"),
        QStringLiteral("ログインの有効期限が切れました。もう一度ログインしてください。何も登録していません。"),
        QStringLiteral("/login"), QStringLiteral("ログイン画面へ"));
}

void html(httplib::Response &res, int status, const QByteArray &page)
{
    res.status = status;
    res.set_content(page.constData(), size_t(page.size()), "text/html; charset=utf-8");
}

void redirect(httplib::Response &res, const QString &to)
{
    res.status = 303;
    res.set_header("Location", to.toStdString());
}

QString urlPart(const QString &text)
{
    return QString::fromLatin1(QUrl::toPercentEncoding(text));
}

// A date typed as yyyy-MM-dd (what the date box sends); invalid for anything else.
QDate dateOf(const QString &text)
{
    static const QRegularExpression form(QStringLiteral("^[0-9]{4}-[0-9]{2}-[0-9]{2}$"));
    if (!form.match(text).hasMatch())
        return QDate();
    return QDate::fromString(text, Qt::ISODate);
}

// Lines typed into a memo (any line ends) in the stored comma-text form.
QString memoText(const QString &typed)
{
    QString text = typed;
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    if (text.isEmpty())
        return QString();
    return linesToCommaText(text.split(QLatin1Char('\n')));
}

}  // namespace

struct WebServer::Impl {
    explicit Impl(WebServerOptions options)
        : o(std::move(options)),
          sessions(o.sessionIdle, o.sessionLifetime),
          limiter(o.loginFailuresAllowed, o.loginWindow),
          serial(++serverSerial)
    {
    }

    WebServerOptions o;
    std::unique_ptr<httplib::SSLServer> server;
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
    std::shared_lock<std::shared_mutex> readAccess()
    {
        if (!fileEngine)
            return {};
        { const std::lock_guard gate(fileGate); }
        return std::shared_lock(fileAccess);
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

    QSqlDatabase db()
    {
        ThreadConnection &t = threadConnection;
        if (t.server != serial || !t.module || !t.module->isOpen()) {
            t.module.reset();
            auto module =
                std::make_unique<DataModule>(o.database, QStringLiteral("web_%1").arg(++connectionSerial));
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
        threadConnection.module.reset();
    }

    // The request's session, while its account is as it was at the login: `--remove-user` runs in
    // another process, so the account is looked up at every request, and a session whose account
    // is gone (or has a new password) ends there.
    std::optional<std::pair<std::string, Session>> session(const httplib::Request &req)
    {
        const std::string token = cookie(req, SessionCookie);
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
        return sameSecret(param(formOf(req), "csrf").toStdString(), s.csrf);
    }

    void setup();
    void loginGet(const httplib::Request &req, httplib::Response &res, const QString &message = QString(),
                  int status = 200, const QString &name = QString());
    void loginPost(const httplib::Request &req, httplib::Response &res);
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

void WebServer::Impl::loginGet(const httplib::Request &, httplib::Response &res, const QString &message,
                               int status, const QString &name)
{
    const std::string token = randomToken();
    res.set_header("Set-Cookie", cookieHeader(LoginCookie, token, 30 * 60));
    html(res, status, loginPage(QString::fromStdString(token), message, name));
}

void WebServer::Impl::loginPost(const httplib::Request &req, httplib::Response &res)
{
    const FormValues form = formOf(req);
    const QString name = param(form, "user").trimmed();
    if (!sameSecret(param(form, "csrf").toStdString(), cookie(req, LoginCookie))) {
        loginGet(req, res, QStringLiteral("ログイン画面の有効期限が切れました。もう一度ログインしてください。"),
                 403, name);
        return;
    }
    const std::string byAddress = "address:" + req.remote_addr;
    const std::string byName = "user:" + name.toLower().toStdString();
    const int wait = std::max(limiter.waitSeconds(byAddress), limiter.waitSeconds(byName));
    if (wait > 0) {
        loginGet(req, res,
                 QStringLiteral("ログインに続けて失敗したため、しばらくログインできません。%"
                                "1分ほど待ってからもう一度お試しください。")
                     .arg((wait + 59) / 60),
                 429, name);
        return;
    }
    const QString password = param(form, "password");
    std::optional<QString> hash;
    if (userNameFault(name).isEmpty() && !password.isEmpty())
        hash = (readAccess(), passwordHashOf(db(), name));
    // An unknown name costs as much time as a wrong password, so that names cannot be probed. A
    // check takes a good deal of memory on purpose: a few at a time, however many phones log in.
    bool ok = false;
    {
        const std::lock_guard slot(
            loginSlots[std::hash<std::string>()(req.remote_addr + std::to_string(req.remote_port))
                       % loginSlots.size()]);
        ok = hash ? verifyPassword(*hash, password) : (verifyPassword(dummyHash, password), false);
    }
    if (!ok) {
        limiter.failed(byAddress);
        limiter.failed(byName);
        loginGet(req, res, QStringLiteral("ユーザー名またはパスワードが違います。"), 401, name);
        return;
    }
    limiter.succeeded(byName);
    const std::string token = sessions.create(name.toStdString(), hash->toStdString());
    res.set_header("Set-Cookie", cookieHeader(SessionCookie, token, sessions.lifetime().count()));
    res.set_header("Set-Cookie", cookieHeader(LoginCookie, "", 0));
    redirect(res, QStringLiteral("/"));
}

void WebServer::Impl::fillLists(const QSqlDatabase &db, ReportPageInput &in)
{
    in.inputMen = cached(db, QStringLiteral("InputMan"));
    in.kousyu = cached(db, QStringLiteral("Kousyu"));
    in.tani = cached(db, QStringLiteral("Tani"));
    // 種別 and 細別 depend on what is typed above them: the page asks for them when their box is
    // entered (/suggest), as the editor reads them when its list drops down.
    auto detail = [&](const char *table, const char *column) {
        return cached(db, QLatin1String(table) + QLatin1Char('.') + QLatin1String(column));
    };
    in.ownLaborTypes = detail("T_MrkLaborer", "LaborType");
    in.ownLaborers = detail("T_MrkLaborer", "Laborer");
    in.outsourcingTypes = detail("T_OutsourcingLaborer", "Outsourcing_Type");
    in.vendors = detail("T_OutsourcingLaborer", "VendorName");
    in.subLaborTypes = detail("T_OutsourcingLaborer", "LaborType");
    in.subLaborers = detail("T_OutsourcingLaborer", "Laborer");
    in.usualOwn = usualOwnWorkers(db, in.project.number);
    in.usualSubcontracted = usualSubcontractedWorkers(db, in.project.number);
}

void WebServer::Impl::reportGet(const httplib::Request &req, httplib::Response &res, const Session &s)
{
    const QString user = QString::fromStdString(s.user);
    const QString csrf = QString::fromStdString(s.csrf);
    const QSqlDatabase database = db();
    const FormValues form = formOf(req);
    const std::optional<PhoneProject> project = runningProject(database, param(form, "project"));
    if (!project) {
        html(res, 404,
             messagePage(QStringLiteral("工事が見つかりません"),
                         QStringLiteral("この工事はありません（終了したか、削除された工事です）。"),
                         QStringLiteral("/"), QStringLiteral("工事一覧へ"), user, csrf));
        return;
    }
    QDate day = Clock::today();
    if (req.has_param("date")) {
        day = dateOf(param(form, "date"));
        if (!day.isValid()) {
            html(res, 400,
                 messagePage(QStringLiteral("日付が正しくありません"),
                             QStringLiteral("日付は 2024-05-07 の形で指定してください。"),
                             QStringLiteral("/report?project=") + urlPart(project->number),
                             QStringLiteral("今日の日報へ"), user, csrf));
            return;
        }
    }
    ReportPageInput in;
    in.project = *project;
    in.user = user;
    in.csrf = csrf;
    in.report = loadPhoneReport(database, project->number, day, user);
    in.photosAvailable = photoTableExists(database);
    in.maxUploadBytes = qint64(o.maxUploadBytes);
    in.maxPhotos = o.maxPhotosPerSave;
    if (param(form, "saved") == QLatin1String("1")) {
        in.notice = NoticeKind::Info;
        in.message = QStringLiteral("正常に登録されました");
    }
    fillLists(database, in);
    html(res, 200, reportPage(in));
}

// Checks the photos sent with a save as the editor checks a file it adds (format by the bytes,
// size, a picture that decodes) and puts them into `report` with their thumbnails; gives why they
// are refused ("" when they are not).
QString WebServer::Impl::readPhotos(const QSqlDatabase &db,
                                    const std::vector<const httplib::MultipartFormData *> &uploads,
                                    const QString &caption, PhoneReport &report, int *status)
{
    *status = 400;
    if (uploads.empty())
        return QString();
    if (int(uploads.size()) > o.maxPhotosPerSave)
        return QStringLiteral("写真は1回の登録で%1枚まで送信できます。").arg(o.maxPhotosPerSave);
    if (caption.size() > 100)
        return QStringLiteral("写真の説明が長すぎます（100文字まで）。");
    {
        const auto access = readAccess();
        if (!photoTableExists(db))
            return QStringLiteral("このデータベースにはまだ写真の表がないため、写真を登録できません"
                                  "（サーバーでは表の所有者が sitelog --upgrade-db を実行してください）。");
    }
    for (const httplib::MultipartFormData *part : uploads) {
        // The name only, as a browser may send a whole path.
        QString name = QString::fromStdString(part->filename);
        name = name.mid(std::max(name.lastIndexOf(QLatin1Char('/')), name.lastIndexOf(QLatin1Char('\\'))) + 1)
                   .left(200);
        const std::string &type = part->content_type;
        *status = 415;
        if (!type.empty() && type.rfind("image/", 0) != 0 && type != "application/octet-stream")
            return QStringLiteral("「%1」は写真（JPEG、PNG、HEIC）ではありません。").arg(name);
        const QByteArray bytes = QByteArray::fromStdString(part->content);
        PhotoLoad load = photoFromBytes(bytes, name, Clock::now());
        if (!load.photo) {
            *status = bytes.size() > MaxPhotoBytes ? 413 : 415;
            return load.refusal;
        }
        ReportPhoto photo = reportPhotoFrom(*load.photo);
        photo.caption = caption.trimmed();
        report.newPhotos.push_back(photo);
    }
    return QString();
}

// Reads the posted report into `report`; gives what is wrong with it ("" when nothing is).
QString WebServer::Impl::readForm(const FormValues &form, PhoneReport &report)
{
    Report &h = report.header;
    h.ExecutionManagementNumber = param(form, "project");
    const QString id = param(form, "id");
    const QString digest = param(form, "digest");
    static const QRegularExpression number(QStringLiteral("^[0-9]{1,9}$"));
    static const QRegularExpression hex(QStringLiteral("^[0-9a-f]{0,128}$"));
    static const QRegularExpression quantity(QStringLiteral("^-?[0-9]{1,9}(\\.[0-9]{1,3})?$"));
    if (!number.match(id).hasMatch() || !hex.match(digest).hasMatch() || digest.size() % 2)
        return QStringLiteral("画面の情報が正しくありません。日報を開き直してください。");
    h.NikkeiID = id.toInt();
    report.digest = QByteArray::fromHex(digest.toLatin1());

    QString fault;
    auto note = [&](const QString &text) {
        if (fault.isEmpty())
            fault = text;
    };
    h.WorkingDate = dateOf(param(form, "date"));
    if (!h.WorkingDate.isValid())
        note(QStringLiteral("作業日が正しくありません。日付を選び直してください。"));
    h.Weather = param(form, "weather");
    if (!h.Weather.isEmpty() && !weatherItems().contains(h.Weather))
        note(QStringLiteral("天気は一覧から選んでください。"));
    auto text = [&](const char *name, const QString &label, int limit) {
        const QString value = param(form, name);
        if (value.size() > limit)
            note(QStringLiteral("%1が長すぎます（%2文字まで）。").arg(label).arg(limit));
        return value;
    };
    h.InputMan = text("inputman", QStringLiteral("記入者"), 100);
    h.Kousyu = text("kousyu", QStringLiteral("工種"), 200);
    h.Syubetu = text("syubetu", QStringLiteral("種別"), 200);
    h.Saibetu = text("saibetu", QStringLiteral("細別"), 200);
    h.Tani = text("tani", QStringLiteral("単位"), 20);
    h.WorkDetail = memoText(text("workdetail", QStringLiteral("本日の作業"), 4000));
    h.NextWorkSchedule = memoText(text("nextwork", QStringLiteral("翌日の予定"), 4000));
    const QString suryou = param(form, "suryou").trimmed();
    if (!suryou.isEmpty() && !quantity.match(suryou).hasMatch())
        note(QStringLiteral("数量は数字で入力してください（例: 12.5）。"));
    h.Suryou = suryou.toDouble();

    for (const bool sub : {false, true}) {
        const std::string p = sub ? "sub_" : "own_";
        const QString listName = sub ? QStringLiteral("外注労務") : QStringLiteral("自社労務");
        const QStringList types = params(form, p + "type"), names = params(form, p + "name"),
                          normal = params(form, p + "normal"), over = params(form, p + "over"),
                          night = params(form, p + "night"), start = params(form, p + "start"),
                          end = params(form, p + "end");
        const QStringList otypes = sub ? params(form, "sub_otype") : QStringList(types.size(), QString());
        const QStringList vendors = sub ? params(form, "sub_vendor") : QStringList(types.size(), QString());
        const qsizetype n = types.size();
        if (names.size() != n || normal.size() != n || over.size() != n || night.size() != n || start.size() != n
            || end.size() != n || otypes.size() != n || vendors.size() != n)
            return QStringLiteral("画面の情報が正しくありません。日報を開き直してください。");
        if (n > 100)
            note(QStringLiteral("%1は100行までです。").arg(listName));
        QVector<LabourEntry> &entries = sub ? report.subcontracted : report.own;
        for (qsizetype i = 0; i < n && i < 100; ++i) {
            LabourEntry e{otypes.at(i).trimmed(),
                          vendors.at(i).trimmed(),
                          types.at(i).trimmed(),
                          names.at(i).trimmed(),
                          normal.at(i).trimmed(),
                          over.at(i).trimmed(),
                          night.at(i).trimmed(),
                          start.at(i),
                          end.at(i)};
            if (e.outsourcingType.isEmpty() && e.vendor.isEmpty() && e.laborType.isEmpty() && e.laborer.isEmpty()
                && e.normal.isEmpty() && e.over.isEmpty() && e.night.isEmpty())
                continue;  // an empty entry is no row
            // Full-width digits and the Japanese full stop as a phone's input method may type them.
            for (QString *hoursText : {&e.normal, &e.over, &e.night}) {
                *hoursText = hoursText->normalized(QString::NormalizationForm_KC);
                hoursText->replace(QChar(0x3002), QLatin1Char('.'));
            }
            entries.push_back(e);
            const QString row = QStringLiteral("%1 %2行目").arg(listName).arg(entries.size());
            for (const auto &[value, label] :
                 {std::pair{e.normal, QStringLiteral("就業")}, std::pair{e.over, QStringLiteral("残業")},
                  std::pair{e.night, QStringLiteral("深夜")}})
                if (!hoursTextValid(value))
                    note(QStringLiteral("%1: %2時間が正しくありません（0〜24 の数字で、小数は2桁まで）。")
                             .arg(row, label));
            for (const QString &t : {e.outsourcingType, e.vendor, e.laborType, e.laborer})
                if (t.size() > 100)
                    note(QStringLiteral("%1: 文字が長すぎます（100文字まで）。").arg(row));
            if (e.laborer.isEmpty())
                note(QStringLiteral("%1: 労務者を入力してください。").arg(row));
            if (!timeOfCell(e.start).isValid() && !e.start.isEmpty())
                note(QStringLiteral("画面の情報が正しくありません。日報を開き直してください。"));
            if (!timeOfCell(e.end).isValid() && !e.end.isEmpty())
                note(QStringLiteral("画面の情報が正しくありません。日報を開き直してください。"));
        }
    }
    return fault;
}

void WebServer::Impl::reportPost(const httplib::Request &req, httplib::Response &res, const std::string &token,
                                 const Session &s)
{
    const QString user = QString::fromStdString(s.user);
    const QString csrf = QString::fromStdString(s.csrf);
    const QSqlDatabase database = db();
    const FormValues form = formOf(req);
    std::optional<PhoneProject> project;
    {
        const auto access = readAccess();
        project = runningProject(database, param(form, "project"));
    }
    if (!project) {
        html(res, 404,
             messagePage(
                 QStringLiteral("工事が見つかりません"),
                 QStringLiteral("この工事はありません（終了したか、削除された工事です）。何も登録していません。"),
                 QStringLiteral("/"), QStringLiteral("工事一覧へ"), user, csrf));
        return;
    }
    // The fields are small; the photos may be large, but only a logged-in phone's report gets
    // that far.
    size_t fieldBytes = 0;
    std::vector<const httplib::MultipartFormData *> uploads;
    for (const auto &[name, part] : req.files) {
        if (part.filename.empty()) {
            fieldBytes += name.size() + part.content.size();
        } else if (name != "photos") {
            html(res, 415,
                 messagePage(QStringLiteral("送信の形式が正しくありません"),
                             QStringLiteral(
                                 "日報の画面からは写真のほかにファイルを送信できません。何も登録していません。"),
                             QStringLiteral("/report?project=") + urlPart(project->number),
                             QStringLiteral("日報を開き直す"), user, csrf));
            return;
        } else {
            uploads.push_back(&part);
        }
    }
    if (fieldBytes > o.maxRequestBytes) {
        html(res, 413,
             messagePage(QStringLiteral("送信されたデータが大きすぎます"),
                         QStringLiteral("写真のほかに送信できるのは %1 KB までです。何も登録していません。")
                             .arg(o.maxRequestBytes / 1024),
                         QStringLiteral("/report?project=") + urlPart(project->number),
                         QStringLiteral("日報を開き直す"), user, csrf));
        return;
    }
    ReportPageInput in;
    in.project = *project;
    in.user = user;
    in.csrf = csrf;
    in.maxUploadBytes = qint64(o.maxUploadBytes);
    in.maxPhotos = o.maxPhotosPerSave;
    const QString fault = readForm(form, in.report);
    const std::string pendingToken = param(form, "pending").toStdString();
    auto again = [&](int status, NoticeKind kind, QString message) {
        // A page cannot be given back the files chosen on it: checked photos wait on the server
        // for the next 登録 of this page (このまま登録, 上書き, or after a correction).
        if (!in.report.newPhotos.isEmpty()) {
            in.pendingToken = QString::fromStdString(keepPending(token, in.report.newPhotos));
            for (const ReportPhoto &p : in.report.newPhotos)
                in.pendingNames << p.fileName;
            message += QStringLiteral("\n選んだ写真（%1枚）はまだ登録されていません。この画面から登録すると、"
                                      "日報と一緒に登録されます。")
                           .arg(in.report.newPhotos.size());
        } else if (!uploads.empty()) {
            message += QStringLiteral("\n選んだ写真は登録されていません。もう一度選んでください。");
        }
        if (in.pendingToken.isEmpty() && !pendingToken.empty() && hasPending(token, pendingToken))
            in.pendingToken = QString::fromStdString(pendingToken);  // still waiting, untouched
        in.notice = kind;
        in.message = message;
        const auto access = readAccess();
        in.photosAvailable = photoTableExists(database);
        if (in.report.header.NikkeiID != 0 && in.photosAvailable)
            in.report.photos = readReportPhotos(database, in.report.header.NikkeiID);
        fillLists(database, in);
        html(res, status, reportPage(in));
    };
    int photoStatus = 0;
    const QString photoFault =
        readPhotos(database, uploads, param(form, "photo_caption"), in.report, &photoStatus);
    if (!photoFault.isEmpty()) {
        in.report.newPhotos.clear();
        again(photoStatus, NoticeKind::Error, photoFault + QStringLiteral("\n何も登録していません。"));
        return;
    }
    if (!pendingToken.empty()) {
        std::optional<QVector<ReportPhoto>> waiting = takePending(token, pendingToken);
        if (!waiting) {
            in.report.newPhotos.clear();
            again(410, NoticeKind::Error,
                  QStringLiteral("登録を待っていた写真の有効期限が切れました。写真をもう一度選んでください。"
                                 "何も登録していません。"));
            return;
        }
        in.report.newPhotos = *waiting + in.report.newPhotos;
        qint64 bytes = 0;
        for (const ReportPhoto &p : in.report.newPhotos)
            bytes += p.size;
        if (in.report.newPhotos.size() > o.maxPhotosPerSave || bytes > qint64(o.maxUploadBytes)) {
            in.report.newPhotos = *waiting;
            again(
                413, NoticeKind::Error,
                QStringLiteral("登録を待っている写真と合わせると、1回の登録で送信できる写真（%1枚・合わせて %2）を"
                               "超えます。何も登録していません。")
                    .arg(o.maxPhotosPerSave)
                    .arg(byteSizeText(qint64(o.maxUploadBytes))));
            return;
        }
    }
    if (!fault.isEmpty()) {
        again(400, NoticeKind::Error, fault + QStringLiteral("\n何も登録していません。"));
        return;
    }
    const bool overwrite = param(form, "overwrite") == QLatin1String("1");
    const bool overLimitAccepted = param(form, "overlimit") == QLatin1String("1");
    PhoneSaveResult result;
    try {
        // One writer at a time on the file: its lock is taken by the first write, and two
        // transactions that both read first would refuse each other.
        const WriteAccess access = writeAccess();
        result = savePhoneReport(database, in.report, overwrite, {user, Clock::now(), SaveVia::Phone},
                                 overLimitAccepted);
    } catch (const DbError &e) {
        std::fprintf(stderr, "sitelog --serve: %s\n", e.text().toUtf8().constData());
        again(503, NoticeKind::Error,
              QStringLiteral("日報を登録できませんでした。登録済みの内容は変わっていません。\n") + e.text());
        return;
    } catch (const DetailValueError &e) {
        again(400, NoticeKind::Error,
              QStringLiteral("日報を登録できませんでした。登録済みの内容は変わっていません。\n") + e.text());
        return;
    }
    switch (result.outcome) {
    case PhoneSaveOutcome::Saved: {
        const Report &h = in.report.header;
        remember(QStringLiteral("InputMan"), h.InputMan);
        remember(QStringLiteral("Kousyu"), h.Kousyu);
        remember(QStringLiteral("Tani"), h.Tani);
        for (const LabourEntry &e : in.report.own) {
            remember(QStringLiteral("T_MrkLaborer.LaborType"), e.laborType);
            remember(QStringLiteral("T_MrkLaborer.Laborer"), e.laborer);
        }
        for (const LabourEntry &e : in.report.subcontracted) {
            remember(QStringLiteral("T_OutsourcingLaborer.Outsourcing_Type"), e.outsourcingType);
            remember(QStringLiteral("T_OutsourcingLaborer.VendorName"), e.vendor);
            remember(QStringLiteral("T_OutsourcingLaborer.LaborType"), e.laborType);
            remember(QStringLiteral("T_OutsourcingLaborer.Laborer"), e.laborer);
        }
    }
        redirect(res, QStringLiteral("/report?project=%1&date=%2&saved=1")
                          .arg(urlPart(project->number), in.report.header.WorkingDate.toString(Qt::ISODate)));
        return;
    case PhoneSaveOutcome::Refused:
        again(422, NoticeKind::Error, result.message);
        return;
    case PhoneSaveOutcome::OverLimit:
        again(409, NoticeKind::OverLimit,
              QStringLiteral("この日報を登録すると、1日の就業時間が%1時間を超える作業員がいます。\n"
                             "このまま登録しますか？（しない場合は時間を直して、もう一度 登　録 を押してください）\n")
                      .arg(DayHourLimit)
                  + result.message);
        return;
    case PhoneSaveOutcome::ChangedElsewhere:
        again(409, NoticeKind::Conflict,
              QStringLiteral("この日報は、開いた後に他の人が登録し直しました。\n"
                             "この画面の内容で上書きしますか？\n"
                             "（読み直すと、この画面での変更は失われます）"));
        return;
    case PhoneSaveOutcome::DeletedElsewhere:
        html(res, 409,
             messagePage(QStringLiteral("登録できません"),
                         QStringLiteral("この日報は、開いた後に他の人が削除しました。登録できません。\n"
                                        "この画面の内容は登録されていません。"),
                         QStringLiteral("/report?project=") + urlPart(project->number),
                         QStringLiteral("日報を開き直す"), user, csrf));
        return;
    }
}

// A stored photo's thumbnail (an upright JPEG), by its report and content hash: both come from the
// page and reach the database only as bound values.
void WebServer::Impl::photoGet(const httplib::Request &req, httplib::Response &res)
{
    const int id = std::stoi(req.matches[1].str());
    const QString hash = QString::fromStdString(req.matches[2].str());
    QByteArray thumbnail;
    {
        const auto access = readAccess();
        for (const ReportPhoto &p : readReportPhotos(db(), id))
            if (p.hash == hash)
                thumbnail = p.thumbnail;
    }
    if (thumbnail.isEmpty()) {
        res.status = 404;
        return;
    }
    res.set_content(thumbnail.constData(), size_t(thumbnail.size()), "image/jpeg");
}

void WebServer::Impl::setup()
{
    httplib::SSLServer &svr = *server;
    const int threads = o.threads;
    svr.new_task_queue = [threads] { return new httplib::ThreadPool(size_t(threads)); };
    svr.set_payload_max_length(std::max(o.maxRequestBytes, o.maxUploadBytes));
    svr.set_read_timeout(10, 0);
    svr.set_write_timeout(10, 0);
    svr.set_keep_alive_timeout(3);
    svr.set_default_headers({
        {"Content-Security-Policy",
         "default-src 'none'; script-src 'self'; style-src 'self'; img-src 'self'; connect-src 'self'; "
         "form-action 'self'; frame-ancestors 'none'; base-uri 'none'"},
        {"X-Content-Type-Options", "nosniff"},
        {"X-Frame-Options", "DENY"},
        {"Referrer-Policy", "no-referrer"},
        {"Strict-Transport-Security", "max-age=31536000"},
        {"Cache-Control", "no-store"},
        {"Cross-Origin-Opener-Policy", "same-origin"},
        {"Permissions-Policy", "geolocation=(), microphone=()"},
    });

    // Forms come URL-encoded; anything else is refused before its body is read.
    svr.set_pre_routing_handler([this](const httplib::Request &req, httplib::Response &res) {
        if (req.method == "POST" && req.get_header_value("Content-Type").rfind(FormType, 0) != 0
            && !req.is_multipart_form_data()) {
            html(res, 415,
                 messagePage(QStringLiteral("送信の形式が正しくありません"),
                             QStringLiteral("このページのフォームから送信してください。何も登録していません。"),
                             QStringLiteral("/"), QStringLiteral("最初の画面へ")));
            return httplib::Server::HandlerResponse::Handled;
        }
        // Only a report (with its photos) may be larger than a form; anything else that says it
        // is larger is refused before its body is read. (A report is read whole, up to the
        // upload limit, even when its session has ended meanwhile: a phone's browser shows an
        // answer given before its upload is through as a broken connection, not as the page
        // that asks it to log in again.)
        if (req.method == "POST") {
            const std::string length = req.get_header_value("Content-Length");
            const unsigned long long bytes = length.empty() ? 0 : std::strtoull(length.c_str(), nullptr, 10);
            const bool upload = req.path == "/report" && req.is_multipart_form_data();
            if (bytes > o.maxRequestBytes && !upload) {
                html(res, 413,
                     messagePage(QStringLiteral("送信されたデータが大きすぎます"),
                                 QStringLiteral("送信できるのは %1 KB までです。何も登録していません。")
                                     .arg(o.maxRequestBytes / 1024),
                                 QStringLiteral("/"), QStringLiteral("最初の画面へ")));
                return httplib::Server::HandlerResponse::Handled;
            }
        }
        return httplib::Server::HandlerResponse::Unhandled;
    });
    svr.set_error_handler(
        httplib::Server::HandlerWithResponse([this](const httplib::Request &req, httplib::Response &res) {
            if (!res.body.empty())
                return httplib::Server::HandlerResponse::Unhandled;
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
            html(res, res.status, messagePage(title, text, QStringLiteral("/"), QStringLiteral("最初の画面へ")));
            return httplib::Server::HandlerResponse::Handled;
        }));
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
    auto page = [this](auto body) {
        return [this, body](const httplib::Request &req, httplib::Response &res) {
            const auto s = session(req);
            if (!s) {
                if (req.method == "POST")
                    html(res, 403, loginFirstPage());
                else
                    redirect(res, QStringLiteral("/login"));
                return;
            }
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
        };
    };

    svr.Get("/login", [this](const httplib::Request &req, httplib::Response &res) {
        if (session(req))
            redirect(res, QStringLiteral("/"));
        else
            loginGet(req, res);
    });
    svr.Post("/login", [this](const httplib::Request &req, httplib::Response &res) { loginPost(req, res); });
    svr.Post("/logout", page([this](const httplib::Request &, httplib::Response &res, const std::string &token,
                                    const Session &) {
                 sessions.remove(token);
                 res.set_header("Set-Cookie", cookieHeader(SessionCookie, "", 0));
                 redirect(res, QStringLiteral("/login"));
             }));
    svr.Get("/",
            page([this](const httplib::Request &, httplib::Response &res, const std::string &, const Session &s) {
                html(res, 200,
                     projectsPage(runningProjects(db()), QString::fromStdString(s.user),
                                  QString::fromStdString(s.csrf)));
            }));
    svr.Get("/report", page([this](const httplib::Request &req, httplib::Response &res, const std::string &,
                                   const Session &s) { reportGet(req, res, s); }));
    svr.Post("/report", page([this](const httplib::Request &req, httplib::Response &res, const std::string &token,
                                    const Session &s) { reportPost(req, res, token, s); }));
    svr.Get("/suggest", page([this](const httplib::Request &req, httplib::Response &res, const std::string &,
                                    const Session &) {
                const FormValues form = formOf(req);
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
                const QByteArray json =
                    QJsonDocument(QJsonArray::fromStringList(values)).toJson(QJsonDocument::Compact);
                res.set_content(json.constData(), size_t(json.size()), "application/json; charset=utf-8");
            }));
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
    // The weather pictures are the editor's icons; the name of the file comes from the program.
    svr.Get(R"(/weather/(\d{1,2})\.ico)", [this](const httplib::Request &req, httplib::Response &res) {
        const QString file = weatherIconFile(std::stoi(req.matches[1].str()));
        QFile f(QDir(o.weatherFolder).filePath(file));
        if (file.isEmpty() || !f.open(QIODevice::ReadOnly)) {
            res.status = 404;
            return;
        }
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
    d->server = std::make_unique<httplib::SSLServer>(QFile::encodeName(d->o.certPath).constData(),
                                                     QFile::encodeName(d->o.keyPath).constData());
    if (!d->server->is_valid()) {
        *error = QStringLiteral("証明書または鍵を読めません: %1 / %2").arg(d->o.certPath, d->o.keyPath);
        return false;
    }
    try {
        d->dummyHash = hashPassword(randomToken(8).c_str());
    } catch (const std::exception &e) {
        *error = QString::fromUtf8(e.what());
        return false;
    }
    d->fileEngine = d->o.database.engine == DbEngine::SqlCipher;
    d->setup();
    const std::string host = d->o.host.toStdString();
    if (d->o.port == 0)
        d->boundPort = d->server->bind_to_any_port(host);
    else
        d->boundPort = d->server->bind_to_port(host, d->o.port) ? d->o.port : -1;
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
    d->refresher = std::thread([this] { d->refreshLists(); });
    d->server->listen_after_bind();
}

void WebServer::start()
{
    d->refresher = std::thread([this] { d->refreshLists(); });
    d->thread = std::thread([this] { d->server->listen_after_bind(); });
}

void WebServer::stop()
{
    if (d->server)
        d->server->stop();
    if (d->thread.joinable())
        d->thread.join();
    {
        const std::lock_guard lock(d->refreshMutex);
        d->stopping = true;
    }
    d->refreshWake.notify_all();
    if (d->refresher.joinable())
        d->refresher.join();
}
