// The phone page through real HTTPS requests on loopback: login, sessions, CSRF tokens, the login
// brake, every kind of bad input (refused with a message, nothing changed), the security headers,
// a save that the windows' stores read back, and a save racing the editor's on the same report.
#include "support/fixtures.h"
#include "support/photo_fixtures.h"
#include "support/thread_sanitizer.h"

#include "common/clock.h"
#include "common/comma_text.h"
#include "reports/detail_grid_store.h"
#include "reports/photo_store.h"
#include "reports/report_fingerprint.h"
#include "reports/report_save_record.h"
#include "reports/report_save_store.h"
#include "reports/report_store.h"
#include "db/phone_submission_schema.h"
#include "db/schema.h"
#include "web/web_accounts.h"
#include "web/web_certificate.h"
#include "web/web_server.h"

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QUrl>

#include <httplib.h>

#include <openssl/ssl.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <csignal>
#include <thread>

namespace {

using Form = std::vector<std::pair<std::string, std::string>>;

std::string encode(const Form &form)
{
    std::string body;
    for (const auto &[k, v] : form) {
        if (!body.empty())
            body += '&';
        body += QUrl::toPercentEncoding(QString::fromStdString(k)).toStdString() + '='
                + QUrl::toPercentEncoding(QString::fromStdString(v)).toStdString();
    }
    return body;
}

QString text(const httplib::Result &r)
{
    return r ? QString::fromStdString(r->body) : QString();
}

// A phone's browser: keeps its cookies and the last form token it was given.
class Phone {
public:
    explicit Phone(int port) : client_("127.0.0.1", port)
    {
        client_.enable_server_certificate_verification(false);
        client_.set_read_timeout(60, 0);
    }

    httplib::Result get(const std::string &path)
    {
        httplib::Result r = client_.Get(path.c_str(), headers());
        keep(r);
        return r;
    }

    httplib::Result post(const std::string &path, const Form &form,
                         const char *type = "application/x-www-form-urlencoded")
    {
        return postRaw(path, encode(form), type);
    }

    // The report form goes as the page sends it: multipart, with the files chosen (photos).
    httplib::Result postReport(const Form &form, const httplib::MultipartFormDataItems &files = {})
    {
        httplib::MultipartFormDataItems items;
        for (const auto &[k, v] : form)
            items.push_back({k, v, "", ""});
        items.insert(items.end(), files.begin(), files.end());
        httplib::Result r = client_.Post("/report", headers(), items);
        keep(r);
        return r;
    }

    httplib::Result postRaw(const std::string &path, const std::string &body, const char *type)
    {
        httplib::Result r = client_.Post(path.c_str(), headers(), body, type);
        keep(r);
        return r;
    }

    httplib::Result login(const std::string &user, const std::string &password)
    {
        get("/login");
        return post("/login", {{"csrf", csrf}, {"user", user}, {"password", password}});
    }

    std::map<std::string, std::string> cookies;
    std::string csrf;

private:
    httplib::Headers headers() const
    {
        std::string c;
        for (const auto &[k, v] : cookies)
            c += (c.empty() ? "" : "; ") + k + "=" + v;
        return c.empty() ? httplib::Headers{} : httplib::Headers{{"Cookie", c}};
    }

    void keep(const httplib::Result &r)
    {
        if (!r)
            return;
        for (const auto &[k, v] : r->headers) {
            if (k != "Set-Cookie")
                continue;
            const std::string pair = v.substr(0, v.find(';'));
            const std::string name = pair.substr(0, pair.find('='));
            const std::string value = pair.substr(pair.find('=') + 1);
            if (v.find("Max-Age=0") != std::string::npos)
                cookies.erase(name);
            else
                cookies[name] = value;
        }
        static const QRegularExpression token(QStringLiteral("name=\"csrf\" value=\"([0-9a-f]+)\""));
        const QRegularExpressionMatch m = token.match(text(r));
        if (m.hasMatch())
            csrf = m.captured(1).toStdString();
    }

    httplib::SSLClient client_;
};

QString field(const QString &page, const char *name)
{
    const QRegularExpression re(QStringLiteral("name=\"%1\" value=\"([^\"]*)\"").arg(QLatin1String(name)));
    return re.match(page).captured(1);
}

class WebServerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        Clock::setFixed(QDateTime(QDate(2024, 5, 7), QTime(17, 30)));
        addProject(t, QStringLiteral("K-001"));
        addProject(t, QStringLiteral("K-900"), 1);  // finished
        ensureAccountTables(t.db());
        ensurePhoneSubmissionTable(t.db());
        addUser(t.db(), QStringLiteral("yamada"), QStringLiteral("genba-pass1"));
        certPath = t.folder() + QStringLiteral("/web.crt");
        keyPath = t.folder() + QStringLiteral("/web.key");
        makeSelfSignedCertificate(certPath, keyPath, {QStringLiteral("localhost"), QStringLiteral("127.0.0.1")});
    }

    void TearDown() override
    {
        if (server)
            server->stop();
        Clock::setFixed(QDateTime());
    }

    void start(const std::function<void(WebServerOptions &)> &adjust = {})
    {
        WebServerOptions o;
        o.database = t.settings();
        o.host = QStringLiteral("127.0.0.1");
        o.port = 0;
        o.certPath = certPath;
        o.keyPath = keyPath;
        o.threads = 4;
        o.maxRequestBytes = 64 * 1024;
        if (adjust)
            adjust(o);
        server = std::make_unique<WebServer>(o);
        QString error;
        ASSERT_TRUE(server->bind(&error)) << error.toStdString();
        server->start();
    }

    std::unique_ptr<Phone> loggedIn()
    {
        auto phone = std::make_unique<Phone>(server->port());
        const httplib::Result r = phone->login("yamada", "genba-pass1");
        EXPECT_TRUE(r && r->status == 303) << (r ? r->status : -1);
        return phone;
    }

    // The form of today's report of K-001 as the page gives it, with a day's values filled in.
    Form reportForm(Phone &phone, const QString &page)
    {
        return {{"csrf", phone.csrf},
                {"project", "K-001"},
                {"id", field(page, "id").toStdString()},
                {"digest", field(page, "digest").toStdString()},
                {"date", "2024-05-07"},
                {"weather", "晴のち曇"},
                {"inputman", "山田"},
                {"kousyu", "配管工"},
                {"syubetu", "据付"},
                {"saibetu", "φ150"},
                {"suryou", "12.5"},
                {"tani", "m"},
                {"workdetail", "配管据付\r\n後片付け"},
                {"nextwork", "試験"},
                {"own_type", "世話役"},
                {"own_name", "佐藤"},
                {"own_normal", "8"},
                {"own_over", "1.5"},
                {"own_night", ""},
                {"own_start", ""},
                {"own_end", ""},
                {"own_type", "普通作業員"},
                {"own_name", "鈴木"},
                {"own_normal", "８"},
                {"own_over", ""},
                {"own_night", ""},
                {"own_start", ""},
                {"own_end", ""},
                // The empty entry every page carries is no row.
                {"own_type", ""},
                {"own_name", ""},
                {"own_normal", ""},
                {"own_over", ""},
                {"own_night", ""},
                {"own_start", ""},
                {"own_end", ""},
                {"sub_otype", "配管"},
                {"sub_vendor", "田中設備"},
                {"sub_type", "配管工"},
                {"sub_name", "田中"},
                {"sub_normal", "7"},
                {"sub_over", ""},
                {"sub_night", ""},
                {"sub_start", ""},
                {"sub_end", ""}};
    }

    static void set(Form &form, const std::string &name, const std::string &value, int nth = 0)
    {
        for (auto &[k, v] : form)
            if (k == name && nth-- == 0) {
                v = value;
                return;
            }
        form.emplace_back(name, value);
    }

    int reportCount() { return t.scalar(QStringLiteral("SELECT count(*) FROM T_ConstructionSitelog")).toInt(); }
    int labourCount() { return t.scalar(QStringLiteral("SELECT count(*) FROM T_MrkLaborer")).toInt(); }

    TempDatabase t;
    QString certPath, keyPath;
    std::unique_ptr<WebServer> server;
};

TEST_F(WebServerTest, PhoneWritesTodaysReportThatTheStoresReadBack)
{
    start();
    auto phone = loggedIn();
    const QString projects = text(phone->get("/"));
    EXPECT_TRUE(projects.contains(QStringLiteral("K-001")));
    EXPECT_FALSE(projects.contains(QStringLiteral("K-900"))) << "finished projects are not offered";

    // No report today yet: a new one, with the logged-in user as its author, not stored yet.
    httplib::Result r = phone->get("/report?project=K-001");
    ASSERT_TRUE(r);
    ASSERT_EQ(r->status, 200);
    const QString page = text(r);
    EXPECT_EQ(field(page, "id"), QStringLiteral("0"));
    EXPECT_TRUE(page.contains(QStringLiteral("value=\"yamada\"")));
    EXPECT_EQ(reportCount(), 0);

    r = phone->postReport(reportForm(*phone, page));
    ASSERT_TRUE(r);
    ASSERT_EQ(r->status, 303) << text(r).toStdString();
    EXPECT_TRUE(
        text(phone->get(r->get_header_value("Location"))).contains(QStringLiteral("正常に登録されました")));

    const QVector<Report> reports = selectReports(t.db(), QStringLiteral("K-001"), SortByDate);
    ASSERT_EQ(reports.size(), 1);
    const Report &saved = reports.first();
    EXPECT_EQ(saved.WorkingDate, QDate(2024, 5, 7));
    EXPECT_EQ(saved.WorkingPlanDate, QDate(2024, 5, 8));
    EXPECT_EQ(saved.Weather, QStringLiteral("晴のち曇"));
    EXPECT_EQ(saved.InputMan, QStringLiteral("山田"));
    EXPECT_EQ(saved.Suryou, 12.5);
    EXPECT_EQ(saved.WorkingStart, QTime(8, 0));
    EXPECT_EQ(commaTextToLines(saved.WorkDetail),
              (QStringList{QStringLiteral("配管据付"), QStringLiteral("後片付け")}));
    const QVector<QStringList> own = selectDetailRows(t.db(), DetailFamily::Mrk, saved.NikkeiID);
    ASSERT_EQ(own.size(), 2);
    EXPECT_EQ(own[0].mid(3, 6),
              (QStringList{QStringLiteral("世話役"), QStringLiteral("佐藤"), QStringLiteral("1"),
                           QStringLiteral("8.00"), QStringLiteral("1.50"), QStringLiteral("0.00")}));
    EXPECT_EQ(own[1].at(4), QStringLiteral("鈴木"));
    EXPECT_EQ(own[1].at(6), QStringLiteral("8.00")) << "full-width digits from a phone's keyboard";
    const QVector<QStringList> sub = selectDetailRows(t.db(), DetailFamily::Outsourcing, saved.NikkeiID);
    ASSERT_EQ(sub.size(), 1);
    EXPECT_EQ(sub[0].at(8), QStringLiteral("7.00")) << "subcontracted hours are whole, as sent";

    const std::optional<SaveRecord> record = readSaveRecord(t.db(), saved.NikkeiID);
    ASSERT_TRUE(record);
    EXPECT_EQ(record->savedBy, QStringLiteral("yamada"));
    EXPECT_EQ(record->via, SaveVia::Phone);
    EXPECT_EQ(record->savedAt, QDateTime(QDate(2024, 5, 7), QTime(17, 30)));

    // Opened again, it is the stored report, and saving it again keeps one report.
    const QString again = text(phone->get("/report?project=K-001"));
    EXPECT_EQ(field(again, "id"), QString::number(saved.NikkeiID));
    EXPECT_TRUE(again.contains(QStringLiteral("value=\"佐藤\"")));
    r = phone->postReport(reportForm(*phone, again));
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, 303);
    EXPECT_EQ(reportCount(), 1);
    EXPECT_EQ(labourCount(), 2);
}

TEST_F(WebServerTest, FormsWithoutTheirTokenOrSessionChangeNothing)
{
    start();
    Phone stranger(server->port());
    httplib::Result r = stranger.get("/");
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, 303);
    EXPECT_EQ(r->get_header_value("Location"), "/login");
    // A login without the login page's token (a form of another site).
    r = stranger.post("/login", {{"user", "yamada"}, {"password", "genba-pass1"}});
    EXPECT_EQ(r->status, 403);
    EXPECT_TRUE(stranger.cookies.count("__Host-sitelog_session") == 0);

    auto phone = loggedIn();
    const QString page = text(phone->get("/report?project=K-001"));
    Form form = reportForm(*phone, page);
    for (const std::string &token : {std::string(), std::string(64, 'a')}) {
        set(form, "csrf", token);
        r = phone->postReport(form);
        ASSERT_TRUE(r);
        EXPECT_EQ(r->status, 403);
        EXPECT_TRUE(text(r).contains(QStringLiteral("何も登録していません")));
    }
    // Another phone's session with this phone's token.
    Phone other(server->port());
    set(form, "csrf", phone->csrf);
    r = other.postReport(form);
    EXPECT_EQ(r->status, 403);
    EXPECT_EQ(reportCount(), 0);

    // After logging out, the old session cookie opens nothing.
    const auto oldCookies = phone->cookies;
    r = phone->post("/logout", {{"csrf", phone->csrf}});
    EXPECT_EQ(r->status, 303);
    phone->cookies = oldCookies;
    EXPECT_EQ(phone->get("/")->status, 303);
}

TEST_F(WebServerTest, SessionsExpire)
{
    start([](WebServerOptions &o) { o.sessionIdle = std::chrono::seconds(1); });
    auto phone = loggedIn();
    ASSERT_EQ(phone->get("/")->status, 200);
    std::this_thread::sleep_for(std::chrono::milliseconds(2200));
    httplib::Result r = phone->get("/");
    EXPECT_EQ(r->status, 303);
    EXPECT_EQ(r->get_header_value("Location"), "/login");
}

TEST_F(WebServerTest, LoginsAreRateLimited)
{
    start([](WebServerOptions &o) { o.loginFailuresAllowed = 3; });
    Phone phone(server->port());
    for (int i = 0; i < 3; ++i) {
        const httplib::Result r = phone.login("yamada", "wrong");
        EXPECT_EQ(r->status, 401);
        EXPECT_TRUE(text(r).contains(QStringLiteral("ユーザー名またはパスワードが違います。")));
    }
    // Even the right password waits now; an unknown name is answered like a wrong password.
    httplib::Result r = phone.login("yamada", "genba-pass1");
    EXPECT_EQ(r->status, 429);
    EXPECT_TRUE(text(r).contains(QStringLiteral("しばらくログインできません")));
    EXPECT_EQ(phone.cookies.count("__Host-sitelog_session"), 0u);
}

TEST_F(WebServerTest, BadInputIsRefusedWithAMessageAndChangesNothing)
{
    start();
    auto phone = loggedIn();
    const QString page = text(phone->get("/report?project=K-001"));
    // A stored report of the day first, so that "nothing changed" is about rows that exist.
    ASSERT_EQ(phone->postReport(reportForm(*phone, page))->status, 303);
    const QString stored = text(phone->get("/report?project=K-001"));
    const QByteArray before = reportFingerprint(t.db(), field(stored, "id").toInt());

    struct Case {
        const char *what;
        std::function<void(Form &)> change;
        int status;
        QString message;
    };
    const std::vector<Case> cases = {
        {"malformed date", [](Form &f) { set(f, "date", "2024-02-30"); }, 400,
         QStringLiteral("作業日が正しくありません")},
        {"date in another form", [](Form &f) { set(f, "date", "2024/05/07"); }, 400,
         QStringLiteral("作業日が正しくありません")},
        {"hours over a day", [](Form &f) { set(f, "own_normal", "25"); }, 400,
         QStringLiteral("自社労務 1行目: 就業時間が正しくありません")},
        {"hours not a number", [](Form &f) { set(f, "own_over", "1h", 1); }, 400,
         QStringLiteral("自社労務 2行目: 残業時間が正しくありません")},
        {"negative hours", [](Form &f) { set(f, "sub_normal", "-1"); }, 400,
         QStringLiteral("外注労務 1行目: 就業時間が正しくありません")},
        {"hours without a worker", [](Form &f) { set(f, "own_name", "", 1); }, 400,
         QStringLiteral("自社労務 2行目: 労務者を入力してください。")},
        {"weather not offered", [](Form &f) { set(f, "weather", "晴れ'; DROP TABLE T_MrkLaborer; --"); }, 400,
         QStringLiteral("天気は一覧から選んでください。")},
        {"quantity not a number", [](Form &f) { set(f, "suryou", "1e9"); }, 400,
         QStringLiteral("数量は数字で入力してください")},
        {"author too long", [](Form &f) { set(f, "inputman", std::string(101, 'a')); }, 400,
         QStringLiteral("記入者が長すぎます")},
        {"lists out of step", [](Form &f) { f.emplace_back("own_name", "余分"); }, 400,
         QStringLiteral("画面の情報が正しくありません")},
        {"report id not a number", [](Form &f) { set(f, "id", "1 OR 1=1"); }, 400,
         QStringLiteral("画面の情報が正しくありません")},
        {"unknown project", [](Form &f) { set(f, "project", "K-404"); }, 404,
         QStringLiteral("この工事はありません")},
        {"finished project", [](Form &f) { set(f, "project", "K-900"); }, 404,
         QStringLiteral("この工事はありません")},
        {"editor's header check", [](Form &f) { set(f, "inputman", ""); }, 422,
         QStringLiteral("記入者を入力して下さい。")},
        {"no weather", [](Form &f) { set(f, "weather", ""); }, 422, QStringLiteral("天気を入力して下さい。")},
    };
    for (const Case &c : cases) {
        Form form = reportForm(*phone, stored);
        c.change(form);
        const httplib::Result r = phone->postReport(form);
        ASSERT_TRUE(r) << c.what;
        EXPECT_EQ(r->status, c.status) << c.what;
        EXPECT_TRUE(text(r).contains(c.message)) << c.what << ": " << text(r).left(3000).toStdString();
        EXPECT_EQ(reportFingerprint(t.db(), field(stored, "id").toInt()), before) << c.what;
    }

    // Wrong content types and oversized requests are refused before anything is read.
    httplib::Result r = phone->postRaw("/report", "{\"csrf\":\"x\"}", "application/json");
    EXPECT_EQ(r->status, 415);
    EXPECT_TRUE(text(r).contains(QStringLiteral("何も登録していません")));
    Form big = reportForm(*phone, stored);
    set(big, "workdetail", std::string(70 * 1024, 'x'));
    r = phone->postReport(big);
    EXPECT_EQ(r->status, 413);
    EXPECT_TRUE(text(r).contains(QStringLiteral("大きすぎます")));
    EXPECT_EQ(phone->get("/report?project=K-001&date=2024-13-01")->status, 400);
    EXPECT_EQ(phone->get("/report?project=K-404")->status, 404);
    EXPECT_EQ(reportFingerprint(t.db(), field(stored, "id").toInt()), before);
    EXPECT_EQ(reportCount(), 1);
}

TEST_F(WebServerTest, EveryResponseCarriesTheSecurityHeaders)
{
    start();
    auto phone = loggedIn();
    std::vector<httplib::Result> responses;
    responses.push_back(phone->get("/"));
    responses.push_back(phone->get("/login"));
    responses.push_back(phone->get("/nowhere"));
    responses.push_back(phone->get("/static/app.js"));
    responses.push_back(phone->postRaw("/report", "x", "text/plain"));
    responses.push_back(phone->postReport({{"workdetail", std::string(70 * 1024, 'x')}}));
    for (const httplib::Result &r : responses) {
        ASSERT_TRUE(r);
        EXPECT_NE(r->get_header_value("Content-Security-Policy").find("frame-ancestors 'none'"), std::string::npos)
            << r->status;
        EXPECT_EQ(r->get_header_value("X-Content-Type-Options"), "nosniff") << r->status;
        EXPECT_EQ(r->get_header_value("X-Frame-Options"), "DENY") << r->status;
        EXPECT_EQ(r->get_header_value("Referrer-Policy"), "no-referrer") << r->status;
        EXPECT_FALSE(r->get_header_value("Strict-Transport-Security").empty()) << r->status;
    }
    // The session cookie cannot be read by a script, goes over HTTPS only and stays on this site.
    Phone fresh(server->port());
    fresh.get("/login");
    const httplib::Result login =
        fresh.post("/login", {{"csrf", fresh.csrf}, {"user", "yamada"}, {"password", "genba-pass1"}});
    bool found = false;
    for (const auto &[k, v] : login->headers)
        if (k == "Set-Cookie" && v.rfind("__Host-sitelog_session=", 0) == 0) {
            found = true;
            for (const char *part : {"HttpOnly", "Secure", "SameSite=Strict", "Max-Age="})
                EXPECT_NE(v.find(part), std::string::npos) << part;
        }
    EXPECT_TRUE(found);
}

TEST_F(WebServerTest, ASaveRacingTheEditorsIsTold)
{
    start();
    const int id = addReport(t, QStringLiteral("K-001"), QDate(2024, 5, 7));
    auto phone = loggedIn();
    const QString page = text(phone->get("/report?project=K-001"));
    ASSERT_EQ(field(page, "id"), QString::number(id));

    // The office saves the report while the phone has it open, as the editor does.
    const QByteArray officeLoaded = reportFingerprint(t.db(), id);
    Report office = *readReport(t.db(), id);
    office.InputMan = QStringLiteral("事務所の入力");
    office.Weather = QStringLiteral("雨");
    office.Kousyu = QStringLiteral("土工");
    saveReport(t.db(), office,
               {{DetailFamily::Mrk,
                 {{QString(), QString(), QString(), QStringLiteral("世話役"), QStringLiteral("事務所の人"),
                   QString(), QStringLiteral("8")}}}},
               officeLoaded, {}, nullptr, SaveRecord{QStringLiteral("office"), Clock::now(), SaveVia::Office});

    Form form = reportForm(*phone, page);
    httplib::Result r = phone->postReport(form);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, 409);
    EXPECT_TRUE(text(r).contains(QStringLiteral("この日報は、開いた後に他の人が登録し直しました。")));
    EXPECT_EQ(readReport(t.db(), id)->InputMan, QStringLiteral("事務所の入力"));
    EXPECT_EQ(readSaveRecord(t.db(), id)->via, SaveVia::Office);
    // What was typed is on the page again, with the choice to overwrite.
    EXPECT_TRUE(text(r).contains(QStringLiteral("value=\"佐藤\"")));
    EXPECT_TRUE(text(r).contains(QStringLiteral("id=\"overwrite\"")));

    set(form, "overwrite", "1");
    r = phone->postReport(form);
    EXPECT_EQ(r->status, 303);
    EXPECT_EQ(readReport(t.db(), id)->InputMan, QStringLiteral("山田"));
    EXPECT_EQ(labourCount(), 2);

    // The other way round: the editor, holding the digest of before the phone's save, is told.
    EXPECT_EQ(saveReport(t.db(), office, {}, reportFingerprint(t.db(), id).isEmpty() ? QByteArray() : officeLoaded)
                  .outcome,
              SaveOutcome::ChangedElsewhere);

    // Two phones making the same new day: the second is told instead of adding a second report.
    t.exec(QStringLiteral("DELETE FROM T_ConstructionSitelog"));
    t.exec(QStringLiteral("DELETE FROM T_MrkLaborer"));
    t.exec(QStringLiteral("DELETE FROM T_OutsourcingLaborer"));
    auto second = loggedIn();
    const QString first = text(phone->get("/report?project=K-001"));
    const QString other = text(second->get("/report?project=K-001"));
    EXPECT_EQ(phone->postReport(reportForm(*phone, first))->status, 303);
    Form late = reportForm(*second, other);
    set(late, "inputman", "二番目");
    r = second->postReport(late);
    EXPECT_EQ(r->status, 409);
    EXPECT_EQ(reportCount(), 1);
    // この画面の内容で上書き writes over the colleague's report, never a second one.
    EXPECT_TRUE(text(r).contains(QStringLiteral("id=\"overwrite\"")));
    late = reportForm(*second, text(r));
    set(late, "inputman", "二番目");
    set(late, "answers", "overwrite");
    r = second->postReport(late);
    EXPECT_EQ(r->status, 303);
    EXPECT_EQ(reportCount(), 1);
    EXPECT_EQ(t.scalar(QStringLiteral("SELECT InputMan FROM T_ConstructionSitelog")).toString(),
              QStringLiteral("二番目"));
}

// The phone saves through the editor's save: a date onto a day that has a report is asked about
// (both answers), impossible dates, quantities and subcontracted fractions are refused.
TEST_F(WebServerTest, ThePhoneAsksAndRefusesAsTheEditorDoes)
{
    start();
    const int id = addReport(t, QStringLiteral("K-001"), QDate(2024, 5, 7));
    const int occupied = addReport(t, QStringLiteral("K-001"), QDate(2024, 5, 8));
    t.exec(QStringLiteral("UPDATE T_ConstructionSitelog SET InputMan = '鈴木' WHERE NikkeiID = ?"), {occupied});
    auto phone = loggedIn();
    const QString page = text(phone->get("/report?project=K-001&date=2024-05-07"));
    ASSERT_EQ(field(page, "id"), QString::number(id));
    const QByteArray before = reportFingerprint(t.db(), id);

    struct Refusal {
        const char *name, *field, *value;
        QString part;
    };
    const Refusal refusals[] = {
        {"the year 1", "date", "0001-01-01", QStringLiteral("作業日は 1900/01/01 から 2099/12/31 まで")},
        {"the year 9999", "date", "9999-12-31", QStringLiteral("作業日は")},
        {"three decimals", "suryou", "7.255", QStringLiteral("小数は2桁まで")},
        {"a subcontracted fraction", "sub_normal", "4.75",
         QStringLiteral("外注労務の 1 行目の就業時間「4.75」は整数の時間で")},
    };
    for (const Refusal &c : refusals) {
        SCOPED_TRACE(c.name);
        Form form = reportForm(*phone, page);
        set(form, c.field, c.value);
        const httplib::Result r = phone->postReport(form);
        ASSERT_TRUE(r);
        EXPECT_EQ(r->status, 400);
        EXPECT_TRUE(text(r).contains(c.part)) << text(r).toStdString();
        EXPECT_EQ(reportFingerprint(t.db(), id), before);
        EXPECT_EQ(reportCount(), 2);
    }

    // Two decimals are kept as sent.
    Form form = reportForm(*phone, page);
    set(form, "suryou", "7.25");
    ASSERT_EQ(phone->postReport(form)->status, 303);
    EXPECT_EQ(readReport(t.db(), id)->Suryou, 7.25);

    // Moved onto a day that has a report: asked, and nothing written until answered はい.
    const QString again = text(phone->get("/report?project=K-001&date=2024-05-07"));
    form = reportForm(*phone, again);
    set(form, "date", "2024-05-08");
    httplib::Result r = phone->postReport(form);
    EXPECT_EQ(r->status, 409);
    EXPECT_TRUE(text(r).contains(QStringLiteral("この日付の日報は既にあります。")));
    EXPECT_TRUE(text(r).contains(QStringLiteral("記入者：鈴木")));
    EXPECT_TRUE(text(r).contains(QStringLiteral("id=\"otherday\"")));
    EXPECT_EQ(readReport(t.db(), id)->WorkingDate, QDate(2024, 5, 7));
    set(form, "answers", "otherday");
    r = phone->postReport(form);
    EXPECT_EQ(r->status, 303);
    EXPECT_EQ(readReport(t.db(), id)->WorkingDate, QDate(2024, 5, 8));
    EXPECT_EQ(reportCount(), 2);
}

TEST_F(WebServerTest, ANamedCertificateIsUsedAndItsFingerprintKnown)
{
    const QString fingerprint = certificateFingerprint(certPath);
    EXPECT_EQ(fingerprint.size(), 32 * 3 - 1);
    start();
    Phone phone(server->port());
    EXPECT_EQ(phone.get("/login")->status, 200);
    // A key that is not there: the server says so instead of starting.
    QString wrongKey = t.folder() + QStringLiteral("/missing.key");
    WebServerOptions o;
    o.database = t.settings();
    o.certPath = certPath;
    o.keyPath = wrongKey;
    WebServer broken(o);
    QString error;
    EXPECT_FALSE(broken.bind(&error));
    EXPECT_TRUE(error.contains(QStringLiteral("証明書または鍵を読めません")));
}

}  // namespace

namespace {
TEST_F(WebServerTest, ADayOverTheLimitIsAskedBeforeItIsSaved)
{
    start();
    // 佐藤 worked four hours on another project that day already.
    addProject(t, QStringLiteral("K-002"));
    const int other = addReport(t, QStringLiteral("K-002"), QDate(2024, 5, 7));
    t.exec(QStringLiteral("INSERT INTO T_MrkLaborer (NikkeiID, ExecutionManagementNumber, WorkingDate, LaborType, Laborer,"
                          " RomuId, NormalTime) VALUES (?, 'K-002', ?, '世話役', '佐藤', 1, 4)"),
           {other, QDate(2024, 5, 7)});
    auto phone = loggedIn();
    const QString page = text(phone->get("/report?project=K-001"));
    Form form = reportForm(*phone, page);
    httplib::Result r = phone->postReport(form);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, 409);
    EXPECT_TRUE(text(r).contains(QStringLiteral("1日の就業時間が8時間を超える作業員がいます")));
    EXPECT_TRUE(text(r).contains(QStringLiteral("佐藤")));
    EXPECT_TRUE(text(r).contains(QStringLiteral("id=\"overlimit\"")));
    EXPECT_EQ(reportCount(), 1) << "nothing saved";

    set(form, "overlimit", "1");
    r = phone->postReport(form);
    EXPECT_EQ(r->status, 303);
    EXPECT_EQ(reportCount(), 2);
}
}  // namespace

namespace {
// A photo as a phone's camera gives it: a JPEG (or PNG) of a small picture.
std::string picture(const char *format, QColor color)
{
    QImage image(320, 240, QImage::Format_RGB32);
    image.fill(color);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes.toStdString();
}

httplib::MultipartFormData photoPart(const std::string &bytes, const std::string &type = "image/jpeg",
                                     const std::string &fileName = "image.jpg", const std::string &name = "photos")
{
    return {name, bytes, fileName, type};
}

TEST_F(WebServerTest, PhotosFromTheCameraAreStoredWithTheSaveAndShownAsThumbnails)
{
    start([](WebServerOptions &o) { o.maxUploadBytes = 512 * 1024; });
    auto phone = loggedIn();
    QString page = text(phone->get("/report?project=K-001"));
    EXPECT_TRUE(page.contains(QStringLiteral("type=\"file\" name=\"photos\"")));
    EXPECT_TRUE(page.contains(QStringLiteral("capture=\"environment\"")));

    // A new report with a photo and its caption: one save.
    const std::string jpeg = picture("JPG", Qt::darkGreen);
    Form form = reportForm(*phone, page);
    set(form, "photo_caption", "配管据付後");
    httplib::Result r = phone->postReport(form, {photoPart(jpeg, "image/jpeg", "C:\\fakepath\\IMG_0001.jpg")});
    ASSERT_TRUE(r);
    ASSERT_EQ(r->status, 303) << text(r).toStdString();
    const int id = selectReports(t.db(), QStringLiteral("K-001"), SortByDate).value(0).NikkeiID;
    QVector<ReportPhoto> photos = readReportPhotos(t.db(), id);
    ASSERT_EQ(photos.size(), 1);
    EXPECT_EQ(photos[0].caption, QStringLiteral("配管据付後"));
    EXPECT_EQ(photos[0].fileName, QStringLiteral("IMG_0001.jpg"));
    EXPECT_EQ(photos[0].format, PhotoFormat::Jpeg);
    EXPECT_FALSE(photos[0].thumbnail.isEmpty());
    EXPECT_EQ(readPhotoBytes(t.db(), id, photos[0].hash).toStdString(), jpeg) << "the bytes as taken";

    // The page shows it through an authenticated route, as a JPEG with the usual headers.
    page = text(phone->get("/report?project=K-001"));
    const std::string src = QStringLiteral("/photo/%1/%2.jpg").arg(id).arg(photos[0].hash).toStdString();
    EXPECT_TRUE(page.contains(QString::fromStdString(src)));
    r = phone->get(src);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, 200);
    EXPECT_EQ(r->get_header_value("Content-Type"), "image/jpeg");
    EXPECT_EQ(r->get_header_value("X-Content-Type-Options"), "nosniff");
    EXPECT_FALSE(r->get_header_value("Content-Security-Policy").empty());
    EXPECT_EQ(r->body, photos[0].thumbnail.toStdString());
    EXPECT_EQ(
        phone->get(QStringLiteral("/photo/%1/%2.jpg").arg(id).arg(QString(64, QLatin1Char('0'))).toStdString())
            ->status,
        404);
    EXPECT_EQ(phone->get("/photo/1/../../etc/passwd")->status, 404);
    Phone stranger(server->port());
    r = stranger.get(src);
    EXPECT_EQ(r->status, 303) << "no photo without a login";
    EXPECT_TRUE(r->body.empty());

    // Saved again with the same photo and a PNG: the stored one stays once, the new one follows.
    const std::string png = picture("PNG", Qt::red);
    r = phone->postReport(reportForm(*phone, page), {photoPart(jpeg), photoPart(png, "image/png", "b.png")});
    ASSERT_EQ(r->status, 303) << text(r).toStdString();
    photos = readReportPhotos(t.db(), id);
    ASSERT_EQ(photos.size(), 2);
    EXPECT_EQ(photos[0].caption, QStringLiteral("配管据付後"));
    EXPECT_EQ(photos[1].format, PhotoFormat::Png);
}

// A small file claiming a huge picture, and a JPEG cut short, are refused as on the editor's
// 写真 page, and nothing is stored.
TEST_F(WebServerTest, PictureBombsAndCutPhotosAreRefused)
{
    start([](WebServerOptions &o) { o.maxUploadBytes = 512 * 1024; });
    auto phone = loggedIn();
    QByteArray png = QByteArray::fromStdString(picture("PNG", Qt::red));
    png.replace(16, 8, photo_fixtures::be32(20000) + photo_fixtures::be32(20000));  // its header's size
    png.replace(29, 4, photo_fixtures::be32(photo_fixtures::crc32(png.mid(12, 17))));
    const std::string jpeg = picture("JPG", Qt::blue);
    const struct {
        std::string bytes;
        QString says;
    } cases[] = {{png.toStdString(), QStringLiteral("画素数が多すぎます（20000×20000）")},
                 {jpeg.substr(0, jpeg.size() - 3), QStringLiteral("途中で切れているため読めません")}};
    for (const auto &c : cases) {
        const QString page = text(phone->get("/report?project=K-001"));
        const httplib::Result r = phone->postReport(reportForm(*phone, page), {photoPart(c.bytes)});
        ASSERT_TRUE(r);
        EXPECT_EQ(r->status, 415);
        EXPECT_TRUE(text(r).contains(c.says)) << text(r).toStdString();
        EXPECT_EQ(reportCount(), 0);
    }
}

TEST_F(WebServerTest, RefusedPhotosLeaveTheReportAsItWas)
{
    start([](WebServerOptions &o) { o.maxUploadBytes = 512 * 1024; });
    auto phone = loggedIn();
    ASSERT_EQ(phone->postReport(reportForm(*phone, text(phone->get("/report?project=K-001"))))->status, 303);
    const QString stored = text(phone->get("/report?project=K-001"));
    const int id = field(stored, "id").toInt();
    const QByteArray before = reportFingerprint(t.db(), id);
    const std::string jpeg = picture("JPG", Qt::blue);

    struct Case {
        const char *what;
        httplib::MultipartFormDataItems files;
        std::function<void(Form &)> change;
        int status;
        QString message;
    };
    const std::vector<Case> cases = {
        {"over the upload limit",
         {photoPart(jpeg), photoPart(std::string(600 * 1024, 'x'))},
         {},
         413,
         QStringLiteral("合わせて 512 KB まで")},
        {"declared as text",
         {photoPart(jpeg, "text/plain", "a.txt")},
         {},
         415,
         QStringLiteral("「a.txt」は写真（JPEG、PNG、HEIC）ではありません。")},
        {"no picture inside",
         {photoPart(jpeg), photoPart("<script>alert(1)</script>", "image/jpeg", "b.jpg")},
         {},
         415,
         QStringLiteral("「b.jpg」は写真（JPEG、PNG、HEIC）ではありません。")},
        {"a file in another field",
         {photoPart(jpeg, "image/jpeg", "a.jpg", "inputman")},
         {},
         415,
         QStringLiteral("写真のほかにファイルを送信できません")},
        {"forged token",
         {photoPart(jpeg)},
         [](Form &f) { set(f, "csrf", std::string(64, 'b')); },
         403,
         QStringLiteral("何も登録していません")},
        {"another session's waiting photos",
         {},
         [](Form &f) { set(f, "pending", std::string(32, 'c')); },
         410,
         QStringLiteral("写真をもう一度選んでください")},
    };
    for (const Case &c : cases) {
        Form form = reportForm(*phone, stored);
        if (c.change)
            c.change(form);
        const httplib::Result r = phone->postReport(form, c.files);
        ASSERT_TRUE(r) << c.what;
        EXPECT_EQ(r->status, c.status) << c.what;
        EXPECT_TRUE(text(r).contains(c.message)) << c.what << ": " << text(r).left(3000).toStdString();
        EXPECT_EQ(countReportPhotos(t.db(), id), 0) << c.what;
        EXPECT_EQ(reportFingerprint(t.db(), id), before) << c.what;
    }
    // A save the editor's check refuses keeps its checked photos waiting for the page's next save.
    Form form = reportForm(*phone, stored);
    set(form, "kousyu", "");
    set(form, "photo_caption", "据付前");
    httplib::Result refused = phone->postReport(form, {photoPart(jpeg, "image/jpeg", "IMG_0002.jpg")});
    ASSERT_TRUE(refused);
    EXPECT_EQ(refused->status, 422);
    EXPECT_TRUE(text(refused).contains(QStringLiteral("選んだ写真（1枚）はまだ登録されていません。")));
    EXPECT_TRUE(text(refused).contains(QStringLiteral("IMG_0002.jpg")));
    EXPECT_EQ(countReportPhotos(t.db(), id), 0);
    const std::string waiting = field(text(refused), "pending").toStdString();
    ASSERT_FALSE(waiting.empty());
    // Not for another phone, even with that phone's own token.
    auto other = loggedIn();
    other->get("/");
    Form foreign = reportForm(*other, stored);
    set(foreign, "pending", waiting);
    EXPECT_EQ(other->postReport(foreign)->status, 410);
    // Corrected and saved: the photo comes along, once.
    set(form, "kousyu", "配管工");
    set(form, "pending", waiting);
    ASSERT_EQ(phone->postReport(form)->status, 303);
    const QVector<ReportPhoto> photos = readReportPhotos(t.db(), id);
    ASSERT_EQ(photos.size(), 1);
    EXPECT_EQ(photos[0].fileName, QStringLiteral("IMG_0002.jpg"));
    EXPECT_EQ(photos[0].caption, QStringLiteral("据付前"));
    EXPECT_EQ(phone->postReport(form)->status, 410) << "a waiting set is used once";
    EXPECT_EQ(countReportPhotos(t.db(), id), 1);

    // A phone whose session has ended is asked to log in again.
    Phone stranger(server->port());
    const httplib::Result r = stranger.postReport(reportForm(stranger, stored), {photoPart(jpeg)});
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, 403);
    EXPECT_TRUE(text(r).contains(QStringLiteral("もう一度ログインしてください")));
    EXPECT_EQ(countReportPhotos(t.db(), id), 1);
}

TEST_F(WebServerTest, ARemovedUsersSessionEndsAtItsNextRequest)
{
    start();
    auto phone = loggedIn();
    auto colleague = std::make_unique<Phone>(server->port());
    addUser(t.db(), QStringLiteral("suzuki"), QStringLiteral("genba-pass2"));
    ASSERT_EQ(colleague->login("suzuki", "genba-pass2")->status, 303);
    const QString page = text(phone->get("/report?project=K-001"));
    ASSERT_EQ(phone->get("/")->status, 200);

    // As `sitelog --remove-user yamada` does, from another process's connection.
    ASSERT_TRUE(removeUser(t.db(), QStringLiteral("yamada")));
    httplib::Result r = phone->get("/");
    EXPECT_EQ(r->status, 303);
    EXPECT_EQ(r->get_header_value("Location"), "/login");
    r = phone->postReport(reportForm(*phone, page));
    EXPECT_EQ(r->status, 403);
    EXPECT_EQ(reportCount(), 0);
    EXPECT_EQ(colleague->get("/")->status, 200) << "other accounts' sessions go on";

    // The same name made again (a new password): the old session does not come back.
    addUser(t.db(), QStringLiteral("yamada"), QStringLiteral("new-pass-1"));
    EXPECT_EQ(phone->get("/")->status, 303);
    Phone again(server->port());
    EXPECT_EQ(again.login("yamada", "new-pass-1")->status, 303);
    EXPECT_EQ(again.get("/")->status, 200);
}
}  // namespace

namespace {
int submissionRows(TempDatabase &t)
{
    return t.scalar(QStringLiteral("SELECT count(*) FROM T_PhoneSubmission")).toInt();
}

// A phone sends a save again when its answer was lost, or when it kept the save without signal:
// with the same identifier it is stored once, and the phone is sent to the stored report.
TEST_F(WebServerTest, AReportSentTwiceIsStoredOnce)
{
    start([](WebServerOptions &o) { o.maxUploadBytes = 512 * 1024; });
    auto phone = loggedIn();
    const QString page = text(phone->get("/report?project=K-001"));
    EXPECT_EQ(field(page, "submission"), QString()) << "the page's script makes the identifier";
    Form form = reportForm(*phone, page);
    set(form, "submission", "3f2a9c1e-5b7d-4e60-9a8b-0c1d2e3f4a5b");
    const std::string jpeg = picture("JPG", Qt::darkCyan);

    // Refused by the editor's check: nothing stored, nothing remembered; the answer page keeps the
    // identifier for the corrected save.
    set(form, "weather", "");
    httplib::Result r = phone->postReport(form, {photoPart(jpeg)});
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, 422);
    EXPECT_EQ(field(text(r), "submission"), QStringLiteral("3f2a9c1e-5b7d-4e60-9a8b-0c1d2e3f4a5b"));
    EXPECT_EQ(submissionRows(t), 0);

    set(form, "weather", "晴");
    r = phone->postReport(form, {photoPart(jpeg)});
    ASSERT_EQ(r->status, 303) << text(r).toStdString();
    const std::string saved = r->get_header_value("Location");
    EXPECT_EQ(saved, "/report?project=K-001&date=2024-05-07&saved=1&sent=3f2a9c1e-5b7d-4e60-9a8b-0c1d2e3f4a5b");
    EXPECT_EQ(submissionRows(t), 1);

    // The same save again (the form still says "new report"): the stored report, nothing written.
    for (int attempt = 0; attempt < 2; ++attempt) {
        r = phone->postReport(form, {photoPart(jpeg)});
        ASSERT_TRUE(r);
        EXPECT_EQ(r->status, 303) << text(r).toStdString();
        EXPECT_EQ(r->get_header_value("Location"), saved);
    }
    EXPECT_EQ(reportCount(), 1);
    EXPECT_EQ(labourCount(), 2);
    const int id = selectReports(t.db(), QStringLiteral("K-001"), SortByDate).value(0).NikkeiID;
    EXPECT_EQ(readReportPhotos(t.db(), id).size(), 1);
    EXPECT_EQ(submissionRows(t), 1);

    // Another save from the same stale form is a colleague's change as ever.
    set(form, "submission", "7d1e0f2a-0000-4000-8000-00000000abcd");
    set(form, "overlimit", "1");
    r = phone->postReport(form);
    EXPECT_EQ(r->status, 409);
    EXPECT_TRUE(text(r).contains(QStringLiteral("id=\"overwrite\"")));
    EXPECT_EQ(reportCount(), 1);

    // An identifier not of the page's making changes nothing.
    for (const char *bad :
         {"short", "3f2a9c1e'; DROP TABLE T_PhoneSubmission; --", "ｘｘｘｘｘｘｘｘｘｘｘｘｘｘｘｘｘｘ"}) {
        set(form, "submission", bad);
        set(form, "overwrite", "1");
        r = phone->postReport(form);
        EXPECT_EQ(r->status, 400) << bad;
    }
    EXPECT_EQ(submissionRows(t), 1);
    EXPECT_EQ(labourCount(), 2);
}

// The identifiers' table is part of the schema upgrade, on both engines.
TEST_F(WebServerTest, TheSubmissionTableComesWithTheSchemaUpgrade)
{
    t.exec(QStringLiteral("DROP TABLE T_PhoneSubmission"));
    // A connection of its own, as a program of this version opening that database.
    DataModule other(t.settings(), QStringLiteral("submission_upgrade"));
    other.setSchemaUpgrade([](const QSqlDatabase &) {});
    other.open();
    EXPECT_FALSE(phoneSubmissionTableExists(other.db()));
    EXPECT_TRUE(schemaUpgradeNeeded(other.db()));
    // On a server the tables' owner upgrades (sitelog --upgrade-db).
    upgradeSchema(testsOnServer() ? ownerConnection(t.db()) : other.db());
    EXPECT_TRUE(phoneSubmissionTableExists(other.db()));
    EXPECT_FALSE(schemaUpgradeNeeded(other.db()));
}

QString openssl(const QStringList &arguments)
{
    QProcess p;
    p.start(QStringLiteral("openssl"), arguments);
    p.waitForFinished(30000);
    return QString::fromUtf8(p.readAllStandardOutput() + p.readAllStandardError());
}

// The office's own authority signs the server's certificate; the server makes a new one when the
// PC has a new address, under the same authority, so that a phone trusts it once.
TEST_F(WebServerTest, TheOfficeAuthoritySignsTheServersCertificate)
{
    SKIP_UNDER_THREAD_SANITIZER();  // runs openssl
    const OfficeCertificates files = officeCertificatesIn(t.folder() + QStringLiteral("/web"));
    const QStringList names{QStringLiteral("office-pc"), QStringLiteral("localhost"), QStringLiteral("127.0.0.1")};
    EXPECT_EQ(ensureOfficeCertificates(files, names), (QStringList{files.caCert, files.serverCert}));
    const QString verified =
        openssl({QStringLiteral("verify"), QStringLiteral("-CAfile"), files.caCert, QStringLiteral("-purpose"),
                 QStringLiteral("sslserver"), QStringLiteral("-verify_hostname"), QStringLiteral("office-pc"),
                 files.serverCert});
    EXPECT_TRUE(verified.contains(QStringLiteral(": OK"))) << verified.toStdString();
    for (const QString &key : {files.caKey, files.serverKey})
        EXPECT_EQ(QFile::permissions(key) & ~(QFile::ReadUser | QFile::WriteUser | QFile::ExeUser),
                  QFile::ReadOwner | QFile::WriteOwner)
            << key.toStdString();
    const QString authority = certificateFingerprint(files.caCert);
    EXPECT_TRUE(ensureOfficeCertificates(files, names).isEmpty()) << "kept as they are";

    const QStringList moved = names + QStringList{QStringLiteral("192.168.10.5")};
    EXPECT_EQ(ensureOfficeCertificates(files, moved), QStringList{files.serverCert});
    EXPECT_EQ(certificateFingerprint(files.caCert), authority);
    EXPECT_TRUE(openssl({QStringLiteral("verify"), QStringLiteral("-CAfile"), files.caCert,
                         QStringLiteral("-verify_ip"), QStringLiteral("192.168.10.5"), files.serverCert})
                    .contains(QStringLiteral(": OK")));

    // An authority that cannot be read is not silently replaced: every phone trusts the old one.
    {
        QFile broken(files.caCert);
        ASSERT_TRUE(broken.open(QIODevice::WriteOnly));
        broken.write("not a certificate");
    }
    EXPECT_THROW(ensureOfficeCertificates(files, names), std::runtime_error);
    EXPECT_EQ(QFile(files.caCert).size(), qint64(17));
}

// The login page offers the authority (when the server has one) with its fingerprint; the page
// can be installed (manifest, icon) and works offline (service worker, allowed by the policy).
TEST_F(WebServerTest, ThePageOffersTheAuthorityAndCanBeInstalled)
{
    const OfficeCertificates files = officeCertificatesIn(t.folder() + QStringLiteral("/web"));
    ensureOfficeCertificates(files, {QStringLiteral("localhost"), QStringLiteral("127.0.0.1")});
    start([&](WebServerOptions &o) {
        o.certPath = files.serverCert;
        o.keyPath = files.serverKey;
        o.caCertPath = files.caCert;
    });
    Phone phone(server->port());
    httplib::Result r = phone.get("/login");
    ASSERT_TRUE(r);
    EXPECT_TRUE(text(r).contains(certificateFingerprint(files.caCert)));
    EXPECT_TRUE(text(r).contains(QStringLiteral("href=\"/sitelog-ca.crt\"")));
    EXPECT_TRUE(text(r).contains(QStringLiteral("<link rel=\"manifest\" href=\"/manifest.webmanifest\">")));
    EXPECT_TRUE(text(r).contains(QStringLiteral("/static/offline.js")));
    EXPECT_NE(r->get_header_value("Content-Security-Policy").find("worker-src 'self'"), std::string::npos);
    r = phone.get("/sitelog-ca.crt");
    ASSERT_TRUE(r);
    EXPECT_EQ(r->get_header_value("Content-Type"), "application/x-x509-ca-cert");
    EXPECT_EQ(QByteArray::fromStdString(r->body), certificateDer(files.caCert));

    r = phone.get("/manifest.webmanifest");
    ASSERT_TRUE(r);
    const QJsonObject manifest = QJsonDocument::fromJson(QByteArray::fromStdString(r->body)).object();
    EXPECT_EQ(manifest.value(QStringLiteral("name")).toString(), QStringLiteral("工事日報管理"));
    EXPECT_EQ(manifest.value(QStringLiteral("display")).toString(), QStringLiteral("standalone"));
    for (const QJsonValue icon : manifest.value(QStringLiteral("icons")).toArray()) {
        r = phone.get(icon.toObject().value(QStringLiteral("src")).toString().toStdString());
        ASSERT_TRUE(r);
        const QImage image = QImage::fromData(QByteArray::fromStdString(r->body), "PNG");
        EXPECT_EQ(QStringLiteral("%1x%2").arg(image.width()).arg(image.height()),
                  icon.toObject().value(QStringLiteral("sizes")).toString());
    }
    r = phone.get("/sw.js");
    ASSERT_TRUE(r);
    EXPECT_EQ(r->get_header_value("Content-Type"), "text/javascript; charset=utf-8");
    EXPECT_TRUE(r->body.find("addEventListener('fetch'") != std::string::npos);
}

TEST_F(WebServerTest, ANamedCertificateOffersNoAuthority)
{
    start();
    Phone phone(server->port());
    EXPECT_FALSE(text(phone.get("/login")).contains(QStringLiteral("sitelog-ca.crt")));
    EXPECT_EQ(phone.get("/sitelog-ca.crt")->status, 404);
}
}  // namespace

namespace {
// The foreman's day: the days before and after, photos large, the usual workers not yet listed.
TEST_F(WebServerTest, TheReportPageLeadsToTheNextDaysAndShowsPhotosLarge)
{
    start([](WebServerOptions &o) { o.maxUploadBytes = 512 * 1024; });
    auto phone = loggedIn();
    QString page = text(phone->get("/report?project=K-001&date=2024-05-07"));
    EXPECT_TRUE(
        page.contains(QStringLiteral("id=\"prev_day\" href=\"/report?project=K-001&amp;date=2024-05-06\"")));
    EXPECT_TRUE(
        page.contains(QStringLiteral("id=\"next_day\" href=\"/report?project=K-001&amp;date=2024-05-08\"")));
    const std::string jpeg = picture("JPG", Qt::darkYellow);
    ASSERT_EQ(phone->postReport(reportForm(*phone, page), {photoPart(jpeg)})->status, 303);

    // 佐藤 and 鈴木 are in the day's list: offered on the next day's new report only.
    page = text(phone->get("/report?project=K-001&date=2024-05-07"));
    EXPECT_FALSE(page.contains(QStringLiteral("data-name=\"佐藤\"")));
    const QString next = text(phone->get("/report?project=K-001&date=2024-05-08"));
    EXPECT_TRUE(next.contains(QStringLiteral("data-name=\"佐藤\"")));
    EXPECT_TRUE(next.contains(QStringLiteral("data-name=\"鈴木\"")));

    const QRegularExpressionMatch large =
        QRegularExpression(QStringLiteral("<a href=\"(/photo/\\d+/[0-9a-f]{64}/large\\.jpg)\"><img")).match(page);
    ASSERT_TRUE(large.hasMatch());
    httplib::Result r = phone->get(large.captured(1).toStdString());
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, 200);
    EXPECT_EQ(r->get_header_value("Content-Type"), "image/jpeg");
    EXPECT_EQ(QImage::fromData(QByteArray::fromStdString(r->body)).size(), QSize(320, 240)) << "never scaled up";
    Phone stranger(server->port());
    r = stranger.get(large.captured(1).toStdString());
    EXPECT_EQ(r->status, 303);
    EXPECT_TRUE(r->body.empty());
}
}  // namespace
// Clients no browser would be: a chosen loopback address as its own (127.0.0.0/8 is all
// loopback), TLS or plain TCP, and bytes sent when the test says.
namespace {

struct TlsChoice {
    bool on = true;
    const char *ciphers = nullptr;  // TLS 1.2 suites offered (then TLS 1.2 at most)
};

class RawClient {
public:
    using Tls = TlsChoice;

    RawClient(int port, const std::string &from, Tls tls = {})
    {
        std::signal(SIGPIPE, SIG_IGN);  // a write to a connection the server has closed
        fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in local{};
        local.sin_family = AF_INET;
        inet_pton(AF_INET, from.c_str(), &local.sin_addr);
        sockaddr_in remote{};
        remote.sin_family = AF_INET;
        remote.sin_port = htons(quint16(port));
        inet_pton(AF_INET, "127.0.0.1", &remote.sin_addr);
        const timeval timeout{5, 0};
        ::setsockopt(fd_, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
        const int one = 1;  // as browsers do: no wait for an acknowledgement between small writes
        ::setsockopt(fd_, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
        if (::bind(fd_, reinterpret_cast<sockaddr *>(&local), sizeof local) != 0
            || ::connect(fd_, reinterpret_cast<sockaddr *>(&remote), sizeof remote) != 0)
            return;
        if (!tls.on) {
            ok_ = true;
            return;
        }
        ctx_ = SSL_CTX_new(TLS_client_method());
        if (tls.ciphers) {
            SSL_CTX_set_max_proto_version(ctx_, TLS1_2_VERSION);
            SSL_CTX_set_cipher_list(ctx_, tls.ciphers);
        }
        ssl_ = SSL_new(ctx_);
        SSL_set_fd(ssl_, fd_);
        ok_ = SSL_connect(ssl_) == 1;
    }
    ~RawClient()
    {
        if (ssl_)
            SSL_free(ssl_);
        if (ctx_)
            SSL_CTX_free(ctx_);
        if (fd_ >= 0)
            ::close(fd_);
    }
    RawClient(const RawClient &) = delete;
    RawClient &operator=(const RawClient &) = delete;

    bool connected() const { return ok_; }

    bool send(const std::string &bytes)
    {
        size_t at = 0;
        while (ok_ && at < bytes.size()) {
            const int n = ssl_ ? SSL_write(ssl_, bytes.data() + at, int(bytes.size() - at))
                               : int(::send(fd_, bytes.data() + at, bytes.size() - at, MSG_NOSIGNAL));
            if (n <= 0)
                return false;
            at += size_t(n);
        }
        return ok_;
    }

    // What arrives until the server closes the connection or `wait` passes without a byte.
    std::string receive(std::chrono::milliseconds wait = std::chrono::milliseconds(5000))
    {
        std::string got;
        char buffer[16384];
        for (;;) {
            if (!(ssl_ && SSL_pending(ssl_) > 0)) {
                pollfd p{fd_, POLLIN, 0};
                if (::poll(&p, 1, int(wait.count())) <= 0) {
                    timedOut_ = true;
                    return got;
                }
            }
            const int n =
                ssl_ ? SSL_read(ssl_, buffer, sizeof buffer) : int(::recv(fd_, buffer, sizeof buffer, 0));
            if (n <= 0)
                return got;
            got.append(buffer, size_t(n));
        }
    }
    // After receive(): whether it ended because the server closed the connection.
    bool closedByServer() const { return !timedOut_; }

private:
    int fd_ = -1;
    SSL_CTX *ctx_ = nullptr;
    SSL *ssl_ = nullptr;
    bool ok_ = false;
    bool timedOut_ = false;
};

std::string cookieOf(const std::string &response, const std::string &name)
{
    const size_t at = response.find("Set-Cookie: " + name + "=");
    if (at == std::string::npos)
        return {};
    const size_t from = at + 13 + name.size();
    return response.substr(from, response.find(';', from) - from);
}

int statusOf(const std::string &response)
{
    return response.rfind("HTTP/1.1 ", 0) == 0 ? std::atoi(response.c_str() + 9) : -1;
}

// A login from another address: the login page's token, then the form. Gives the answer.
std::string loginFrom(int port, const std::string &from, const std::string &user, const std::string &password,
                      const std::string &device = {})
{
    RawClient page(port, from);
    page.send("GET /login HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n");
    const std::string token = cookieOf(page.receive(), "__Host-sitelog_login");
    const std::string body = encode({{"csrf", token}, {"user", user}, {"password", password}});
    RawClient login(port, from);
    login.send("POST /login HTTP/1.1\r\nHost: x\r\nConnection: close\r\nCookie: __Host-sitelog_login=" + token
               + (device.empty() ? "" : "; __Host-sitelog_device=" + device)
               + "\r\nContent-Type: application/x-www-form-urlencoded\r\nContent-Length: "
               + std::to_string(body.size()) + "\r\n\r\n" + body);
    return login.receive();
}

}  // namespace

// 200 idle and 100 slow connections (a header line now and then, never the end of the head), from
// 30 addresses, do not keep a phone from logging in and opening a report; the slow ones are cut
// when their head's time is up.
TEST_F(WebServerTest, SlowAndIdleConnectionsDoNotKeepAPhoneOut)
{
    start([](WebServerOptions &o) {
        o.threads = 16;
        o.headTime = std::chrono::milliseconds(3000);
    });
    const int port = server->port();
    // 200 idle connections (connected, silent), and 100 slow ones, each on a thread of its own:
    // the handshake, then a header line every 400 ms, never the head's end.
    std::vector<std::unique_ptr<RawClient>> idle;
    for (int i = 0; i < 200; ++i)
        idle.push_back(
            std::make_unique<RawClient>(port, "127.0.0." + std::to_string(2 + i % 30), TlsChoice{false}));
    std::atomic<bool> done{false};
    std::atomic<int> cut{0};
    std::vector<std::thread> slow;
    for (int i = 0; i < 100; ++i)
        slow.emplace_back([&, i] {
            RawClient c(port, "127.0.0." + std::to_string(2 + i % 30));
            bool open = c.send("GET /login HTTP/1.1\r\nHost: x\r\n");
            for (int line = 0; open && !done && line < 100; ++line) {
                std::this_thread::sleep_for(std::chrono::milliseconds(400));
                open = c.send("X-Slow: " + std::to_string(line) + "\r\n");
            }
            // The server has given up on the head by now (or soon): an answer of 400, or none.
            const std::string answer = c.receive(std::chrono::milliseconds(6000));
            cut += c.closedByServer() && (answer.empty() || statusOf(answer) == 400);
        });
    std::this_thread::sleep_for(std::chrono::milliseconds(500));

    const auto began = std::chrono::steady_clock::now();
    Phone phone(port);
    const httplib::Result login = phone.login("yamada", "genba-pass1");
    const httplib::Result report = phone.get("/report?project=K-001");
    const auto took =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - began);
    done = true;
    for (std::thread &t : slow)
        t.join();
    ASSERT_TRUE(login);
    EXPECT_EQ(login->status, 303);
    ASSERT_TRUE(report);
    EXPECT_EQ(report->status, 200);
    std::printf("login and report page with 200 idle and 100 slow connections open: %lld ms\n",
                static_cast<long long>(took.count()));
    EXPECT_EQ(cut, 100) << "every slow head is cut when its time is up";
}

TEST_F(WebServerTest, ConnectionsFromOneAddressAreLimited)
{
    start([](WebServerOptions &o) {
        o.maxConnectionsPerAddress = 5;
        o.headTime = std::chrono::milliseconds(10000);  // the admitted ones stay while they are counted
    });
    std::vector<std::unique_ptr<RawClient>> held;
    for (int i = 0; i < 8; ++i)
        held.push_back(std::make_unique<RawClient>(server->port(), "127.0.0.9", RawClient::Tls{false}));
    int refused = 0;
    for (auto &c : held) {
        c->receive(std::chrono::milliseconds(500));
        refused += c->closedByServer();
    }
    EXPECT_EQ(refused, 3);
    // Another address is served meanwhile.
    Phone phone(server->port());
    EXPECT_EQ(phone.get("/login")->status, 200);
}

// Bodies over their route's limit, chunked or not, and large bodies without a session are refused
// before they are read, and the connection closes.
TEST_F(WebServerTest, OversizedAndUnauthorisedBodiesAreRefusedBeforeTheyAreRead)
{
    start([](WebServerOptions &o) { o.maxUploadBytes = 1024 * 1024; });
    auto phone = loggedIn();
    const std::string session = "__Host-sitelog_session=" + phone->cookies["__Host-sitelog_session"];
    const std::string multipart = "multipart/form-data; boundary=b";
    const std::string chunk = "ea60\r\n" + std::string(60000, 'a') + "\r\n";  // 60,000 bytes a chunk
    const std::string part = "--b\r\nContent-Disposition: form-data; name=\"photos\"; filename=\"a.jpg\"\r\n"
                             "Content-Type: image/jpeg\r\n\r\n";
    auto chunkOf = [](const std::string &bytes) {
        char size[16];
        std::snprintf(size, sizeof size, "%zx\r\n", bytes.size());
        return size + bytes + "\r\n";
    };
    const struct {
        const char *what;
        std::string path, type, cookie, length;  // length empty: chunked
        int chunks;                              // sent after the head
        int status;
    } cases[] = {
        {"a chunked form over its limit", "/login", "application/x-www-form-urlencoded", "", "", 4, 413},
        {"a form over its limit", "/login", "application/x-www-form-urlencoded", "", "200000", 0, 413},
        {"a large report without a session", "/report", multipart, "", "900000", 0, 403},
        {"a chunked report without a session", "/report", multipart, "", "", 0, 403},
        {"a chunked report over the upload limit", "/report", multipart, session, "", 30, 413},
        {"a report over the upload limit", "/report", multipart, session, "2000000", 0, 413},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        RawClient client(server->port(), "127.0.0.1");
        ASSERT_TRUE(client.connected());
        client.send("POST " + c.path + " HTTP/1.1\r\nHost: x\r\nContent-Type: " + c.type
                    + (c.cookie.empty() ? "" : "\r\nCookie: " + c.cookie)
                    + (c.length.empty() ? "\r\nTransfer-Encoding: chunked" : "\r\nContent-Length: " + c.length)
                    + "\r\n\r\n");
        if (c.chunks > 0 && c.type == multipart)
            client.send(chunkOf(part));
        for (int i = 0; i < c.chunks && client.send(chunk); ++i) {
        }
        const std::string answer = client.receive();
        EXPECT_EQ(statusOf(answer), c.status) << answer.substr(0, 200);
        EXPECT_TRUE(client.closedByServer()) << "closed, not waiting for the rest of the body";
    }
}

// A request refused before its body is read closes the connection: the body is never taken for
// the next request.
TEST_F(WebServerTest, AnEarlyRefusalClosesTheConnection)
{
    start();
    const std::string smuggled = "GET /login HTTP/1.1\r\nHost: x\r\n\r\n";
    const struct {
        const char *what;
        std::string head;
        int status;
    } cases[] = {
        {"another type", "POST /login HTTP/1.1\r\nHost: x\r\nContent-Type: text/plain\r\nContent-Length: ", 415},
        {"too large",
         "POST /login HTTP/1.1\r\nHost: x\r\nContent-Type: application/x-www-form-urlencoded\r\n"
         "Content-Length: 9000000\r\nX-Length: ",
         413},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        RawClient client(server->port(), "127.0.0.1");
        client.send(c.head + std::to_string(smuggled.size()) + "\r\n\r\n" + smuggled);
        const std::string answer = client.receive();
        EXPECT_EQ(statusOf(answer), c.status);
        EXPECT_EQ(answer.find("HTTP/1.1", 1), std::string::npos) << "one answer only";
        EXPECT_NE(answer.find("Connection: close"), std::string::npos);
        EXPECT_TRUE(client.closedByServer());
    }
}

TEST_F(WebServerTest, PlainHttpIsSentToHttpsAndTls12OffersOnlyAeadSuites)
{
    start();
    const std::string port = std::to_string(server->port());
    RawClient plain(server->port(), "127.0.0.1", RawClient::Tls{false});
    plain.send("GET /report?project=K-001 HTTP/1.1\r\nHost: 127.0.0.1:" + port + "\r\n\r\n");
    const std::string answer = plain.receive();
    EXPECT_EQ(statusOf(answer), 302);
    EXPECT_NE(answer.find("Location: https://127.0.0.1:" + port + "/report?project=K-001\r\n"), std::string::npos);
    EXPECT_NE(answer.find("https:// で始まるアドレスで開いてください"), std::string::npos);

    EXPECT_FALSE(RawClient(server->port(), "127.0.0.1", {true, "ECDHE-ECDSA-AES128-SHA:ECDHE-ECDSA-AES256-SHA"})
                     .connected());
    EXPECT_FALSE(
        RawClient(server->port(), "127.0.0.1", {true, "ECDHE-ECDSA-AES128-SHA256:ECDHE-ECDSA-AES256-SHA384"})
            .connected());
    EXPECT_TRUE(RawClient(server->port(), "127.0.0.1", {true, "ECDHE-ECDSA-AES128-GCM-SHA256"}).connected());
    EXPECT_TRUE(RawClient(server->port(), "127.0.0.1", {true, "ECDHE-ECDSA-CHACHA20-POLY1305"}).connected());
}

// Wrong passwords sent at once are counted as they arrive; tries for a name from elsewhere make
// other phones wait but not the name's own; each is written to the login record.
TEST_F(WebServerTest, TheLoginBrakeCountsTriesSentAtOnceAndSparesTheOwnersPhone)
{
    const QString log = t.folder() + QStringLiteral("/logins.log");
    start([&](WebServerOptions &o) {
        o.loginFailuresAllowed = 3;
        o.loginLogPath = log;
        // Thirty guessers and the owner's phone from one address: the connection limit is not
        // what this test is about.
        o.maxConnectionsPerAddress = 64;
    });
    auto own = loggedIn();  // the owner's phone, known from now on
    std::vector<std::unique_ptr<Phone>> guessers;
    for (int i = 0; i < 30; ++i) {
        guessers.push_back(std::make_unique<Phone>(server->port()));
        guessers.back()->get("/login");
    }
    std::vector<int> statuses(guessers.size());
    std::vector<std::thread> threads;
    for (size_t i = 0; i < guessers.size(); ++i)
        threads.emplace_back([&, i] {
            const httplib::Result r = guessers[i]->post(
                "/login", {{"csrf", guessers[i]->csrf}, {"user", "yamada"}, {"password", "wrong"}});
            statuses[i] = r ? r->status : -1;
        });
    for (std::thread &t : threads)
        t.join();
    EXPECT_LE(std::count(statuses.begin(), statuses.end(), 401), 3);
    EXPECT_GE(std::count(statuses.begin(), statuses.end(), 429), 26);
    EXPECT_EQ(loginFrom(server->port(), "127.0.0.1", "yamada", "genba-pass1").substr(0, 12), "HTTP/1.1 429");

    // Wrong tries from twelve other addresses, two each: the name waits everywhere...
    for (int a = 0; a < 12; ++a)
        for (int k = 0; k < 2; ++k)
            loginFrom(server->port(), "127.0.0." + std::to_string(100 + a), "yamada", "wrong");
    EXPECT_EQ(statusOf(loginFrom(server->port(), "127.0.0.200", "yamada", "genba-pass1")), 429);
    // ...but on the owner's own phone (from its address, with its device cookie) it logs in.
    const std::string device = own->cookies["__Host-sitelog_device"];
    ASSERT_FALSE(device.empty());
    EXPECT_EQ(statusOf(loginFrom(server->port(), "127.0.0.250", "yamada", "genba-pass1", device)), 303);

    QFile record(log);
    ASSERT_TRUE(record.open(QIODevice::ReadOnly));
    const QString lines = QString::fromUtf8(record.readAll());
    EXPECT_TRUE(lines.contains(QStringLiteral("\tログイン\tyamada\t127.0.0.1\n")));
    EXPECT_TRUE(lines.contains(QStringLiteral("\t失敗\tyamada\t127.0.0.100\n")));
    EXPECT_TRUE(lines.contains(QStringLiteral("\tyamada\t127.0.0.200\n")));
    EXPECT_TRUE(lines.contains(QStringLiteral("制限中")));
    EXPECT_FALSE(lines.contains(QStringLiteral("genba-pass1")));
}

// 70 own-company and 60 subcontracted rows (more parts than cpp-httplib's own form reading
// takes), and exactly 100 rows beside the page's empty entry, are saved whole.
TEST_F(WebServerTest, LongLabourListsAreSavedWhole)
{
    start();
    auto phone = loggedIn();
    const struct {
        int own, sub;
    } cases[] = {{70, 60}, {100, 0}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.own);
        const QString page = text(phone->get("/report?project=K-001"));
        Form form;
        for (const auto &[k, v] : reportForm(*phone, page))
            if (k.rfind("own_", 0) != 0 && k.rfind("sub_", 0) != 0)
                form.emplace_back(k, v);
        auto row = [&](const char *list, int i, bool sub) {
            const std::string p = list;
            if (sub) {
                form.emplace_back("sub_otype", "配管");
                form.emplace_back("sub_vendor", "田中設備");
            }
            form.emplace_back(p + "type", i < 0 ? "" : "普通作業員");
            form.emplace_back(p + "name", i < 0 ? "" : "作業員" + std::to_string(i));
            form.emplace_back(p + "normal", i < 0 ? "" : "1");
            for (const char *f : {"over", "night", "start", "end"})
                form.emplace_back(p + f, "");
        };
        for (int i = 0; i < c.own; ++i)
            row("own_", i, false);
        row("own_", -1, false);  // the empty entry every page carries
        for (int i = 0; i < c.sub; ++i)
            row("sub_", i, true);
        const httplib::Result r = phone->postReport(form);
        ASSERT_TRUE(r);
        ASSERT_EQ(r->status, 303) << text(r).toStdString();
        EXPECT_EQ(labourCount(), c.own);
        EXPECT_EQ(t.scalar(QStringLiteral("SELECT count(*) FROM T_OutsourcingLaborer")).toInt(), c.sub);
    }
}
