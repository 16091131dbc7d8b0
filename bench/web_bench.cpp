// Times the phone page on loopback against a large database, and puts it under a bounded load:
//
//   sitelog_web_bench [--db PATH] [--years N] [--sites M] [--phones P] [--seconds S] [--runs R]
//
// First the single phone: the first view of a project's report page (a new phone: TLS handshake,
// the page made from the database) and a save of a day's report with ten workers, each the
// fastest and the median of R runs. Then P phones (each its own connection, logged in before the
// clock starts) save their own project's report of the day again and again for S seconds; every
// save the server acknowledged must then be the one stored (nothing lost), and every request
// must have been answered. The database is made once with the sample-data generator and kept at
// PATH; the load test writes today's reports into it.

#include "common/clock.h"
#include "common/comma_text.h"
#include "db/data_module.h"
#include "db/db.h"
#include "app/demo_data.h"
#include "web/phone_report_store.h"
#include "web/web_accounts.h"
#include "web/web_certificate.h"
#include "web/web_server.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QUrl>

#include <httplib.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <mutex>
#include <thread>
#include <vector>

namespace {

const char *const User = "bench";
const char *const Password = "bench-password";

using Form = std::vector<std::pair<std::string, std::string>>;

class Phone {
public:
    explicit Phone(int port) : client_("127.0.0.1", port)
    {
        client_.enable_server_certificate_verification(false);
        client_.set_read_timeout(120, 0);
        client_.set_connection_timeout(60, 0);
        client_.set_keep_alive(true);
    }

    httplib::Result get(const std::string &path)
    {
        httplib::Result r = client_.Get(path.c_str(), headers());
        keep(r);
        return r;
    }

    httplib::Result post(const std::string &path, const std::string &body)
    {
        httplib::Result r = client_.Post(path.c_str(), headers(), body, "application/x-www-form-urlencoded");
        keep(r);
        return r;
    }

    httplib::Result postReport(const Form &form)
    {
        httplib::MultipartFormDataItems items;
        for (const auto &[k, v] : form)
            items.push_back({k, v, "", ""});
        httplib::Result r = client_.Post("/report", headers(), items);
        keep(r);
        return r;
    }

    bool login()
    {
        get("/login");
        const httplib::Result r = post("/login", "csrf=" + csrf + "&user=" + User + "&password=" + Password);
        return r && r->status == 303;
    }

    std::string cookie;
    std::string loginCookie;
    std::string csrf;

private:
    httplib::Headers headers() const
    {
        std::string c = cookie;
        if (!loginCookie.empty())
            c += (c.empty() ? "" : "; ") + loginCookie;
        return c.empty() ? httplib::Headers{} : httplib::Headers{{"Cookie", c}};
    }

    void keep(const httplib::Result &r)
    {
        if (!r)
            return;
        for (const auto &[k, v] : r->headers)
            if (k == "Set-Cookie") {
                const std::string pair = v.substr(0, v.find(';'));
                if (pair.rfind("__Host-sitelog_session=", 0) == 0)
                    cookie = pair;
                else if (pair.rfind("__Host-sitelog_login=", 0) == 0)
                    loginCookie = v.find("Max-Age=0") == std::string::npos ? pair : std::string();
            }
        static const QRegularExpression token(QStringLiteral("name=\"csrf\" value=\"([0-9a-f]+)\""));
        const QRegularExpressionMatch m = token.match(QString::fromStdString(r->body));
        if (m.hasMatch())
            csrf = m.captured(1).toStdString();
    }

    httplib::SSLClient client_;
};

QString field(const std::string &page, const char *name)
{
    const QRegularExpression re(QStringLiteral("name=\"%1\" value=\"([^\"]*)\"").arg(QLatin1String(name)));
    return re.match(QString::fromStdString(page)).captured(1);
}

std::string urlPart(const QString &s)
{
    return QUrl::toPercentEncoding(s).toStdString();
}

// A day's report of `project` with ten workers and `memo` as the work done.
Form reportForm(const Phone &phone, const std::string &page, const QString &project, const QString &memo)
{
    Form f{{"csrf", phone.csrf},
           {"project", project.toStdString()},
           {"id", field(page, "id").toStdString()},
           {"digest", field(page, "digest").toStdString()},
           {"date", Clock::today().toString(Qt::ISODate).toStdString()},
           {"weather", "晴"},
           {"inputman", "ベンチ"},
           {"kousyu", "配管工"},
           {"syubetu", "据付"},
           {"saibetu", ""},
           {"suryou", "10"},
           {"tani", "m"},
           {"workdetail", memo.toStdString()},
           {"nextwork", "継続"},
           // The same ten names on every project: the day is over the limit on all but the first
           // save, and the question is answered yes at once.
           {"overlimit", "1"}};
    for (int i = 0; i < 10; ++i)
        for (const auto &[k, v] : Form{{"own_type", "普通作業員"},
                                       {"own_name", "作業員" + std::to_string(i)},
                                       {"own_normal", "8"},
                                       {"own_over", "1"},
                                       {"own_night", ""},
                                       {"own_start", ""},
                                       {"own_end", ""}})
            f.emplace_back(k, v);
    return f;
}

double percentile(std::vector<double> v, double p)
{
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    return v[std::min(v.size() - 1, size_t(p * double(v.size() - 1) + 0.5))];
}

}  // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QString dbPath;
    int years = 8, sites = 60, phones = 50, seconds = 60, runs = 10;
    const QStringList args = app.arguments();
    for (qsizetype i = 1; i + 1 < args.size(); i += 2) {
        const QString a = args.at(i);
        if (a == QLatin1String("--db"))
            dbPath = args.at(i + 1);
        else if (a == QLatin1String("--years"))
            years = args.at(i + 1).toInt();
        else if (a == QLatin1String("--sites"))
            sites = args.at(i + 1).toInt();
        else if (a == QLatin1String("--phones"))
            phones = args.at(i + 1).toInt();
        else if (a == QLatin1String("--seconds"))
            seconds = args.at(i + 1).toInt();
        else if (a == QLatin1String("--runs"))
            runs = args.at(i + 1).toInt();
    }
    if (dbPath.isEmpty())
        dbPath = QDir::current().filePath(QStringLiteral("web-demo-%1y-%2s.db").arg(years).arg(sites));
    DbSettings settings{dbPath, QStringLiteral("KTB7390")};
    if (!QFileInfo::exists(dbPath)) {
        std::printf("making the sample database (%d years, %d sites): %s\n", years, sites, qPrintable(dbPath));
        std::fflush(stdout);
        createDemoDatabase(settings, {years, sites, Clock::today()});
    }

    QStringList projects;
    {
        DataModule module(settings, QStringLiteral("bench_setup"));
        module.open();
        ensureAccountTables(module.db());
        if (!passwordHashOf(module.db(), QLatin1String(User)))
            addUser(module.db(), QLatin1String(User), QLatin1String(Password));
        for (const PhoneProject &p : runningProjects(module.db()))
            projects << p.number;
        QSqlQuery q = runQuery(module.db(), QStringLiteral("SELECT count(*) FROM T_ConstructionSitelog"));
        q.next();
        std::printf("database: %s, %d running projects, %d reports\n", qPrintable(dbPath), int(projects.size()),
                    q.value(0).toInt());
    }
    if (projects.isEmpty()) {
        std::fprintf(stderr, "no running projects\n");
        return 1;
    }

    QTemporaryDir certDir;
    WebServerOptions o;
    o.database = settings;
    o.host = QStringLiteral("127.0.0.1");
    o.port = 0;
    o.certPath = certDir.filePath(QStringLiteral("web.crt"));
    o.keyPath = certDir.filePath(QStringLiteral("web.key"));
    makeSelfSignedCertificate(o.certPath, o.keyPath, {QStringLiteral("127.0.0.1")});
    WebServer server(o);
    QString error;
    if (!server.bind(&error)) {
        std::fprintf(stderr, "%s\n", qPrintable(error));
        return 1;
    }
    server.start();
    const int port = server.port();

    // ---- one phone
    std::vector<double> firstViews, pageViews, saves;
    const QString project = projects.first();
    const std::string reportPath = "/report?project=" + urlPart(project);
    {
        Phone warm(port);  // the server's threads open their connections once
        warm.login();
        warm.get(reportPath);
    }
    for (int run = 0; run < runs; ++run) {
        Phone phone(port);
        if (!phone.login()) {
            std::fprintf(stderr, "login failed\n");
            return 1;
        }
        QElapsedTimer t;
        t.start();
        httplib::Result page = phone.get(reportPath);
        firstViews.push_back(double(t.nsecsElapsed()) / 1e6);
        t.restart();
        page = phone.get(reportPath);
        pageViews.push_back(double(t.nsecsElapsed()) / 1e6);
        const Form form = reportForm(phone, page->body, project, QStringLiteral("run %1").arg(run));
        t.restart();
        const httplib::Result saved = phone.postReport(form);
        saves.push_back(double(t.nsecsElapsed()) / 1e6);
        if (!saved || saved->status != 303) {
            std::fprintf(stderr, "save failed: %d\n", saved ? saved->status : -1);
            return 1;
        }
    }
    std::printf("\n| operation (loopback, %d runs) | fastest (ms) | median (ms) |\n|---|---:|---:|\n", runs);
    std::printf("| report page, first view of a new phone (connection, TLS, page) | %.1f | %.1f |\n",
                percentile(firstViews, 0), percentile(firstViews, 0.5));
    std::printf("| report page, again | %.1f | %.1f |\n", percentile(pageViews, 0), percentile(pageViews, 0.5));
    std::printf("| save of a day's report with 10 workers (to the redirect) | %.1f | %.1f |\n",
                percentile(saves, 0), percentile(saves, 0.5));
    std::fflush(stdout);

    // ---- many phones at once
    struct PhoneResult {
        QString project;
        int acknowledged = -1;  // the last save answered "saved"
        int saves = 0, refused = 0, failed = 0, reconnected = 0;
        std::vector<double> latencies;
    };
    std::vector<PhoneResult> results(static_cast<size_t>(phones));
    std::vector<std::unique_ptr<Phone>> clients;
    for (int i = 0; i < phones; ++i) {
        clients.push_back(std::make_unique<Phone>(port));
        // Two phones on some projects when there are fewer projects than phones: they are told
        // of each other's saves and read the report again.
        results[size_t(i)].project = projects.at(i % projects.size());
        if (!clients.back()->login()) {
            std::fprintf(stderr, "login of phone %d failed\n", i);
            return 1;
        }
    }
    std::atomic<bool> stop{false};
    std::vector<std::thread> threads;
    QElapsedTimer wall;
    wall.start();
    for (int i = 0; i < phones; ++i)
        threads.emplace_back([&, i] {
            Phone &phone = *clients[size_t(i)];
            PhoneResult &r = results[size_t(i)];
            const std::string path = "/report?project=" + urlPart(r.project);
            for (int n = 0; !stop; ++n) {
                QElapsedTimer t;
                t.start();
                httplib::Result page = phone.get(path);
                // A connection the server closed while the phone was idle is opened again, as a
                // browser does.
                if (!page && page.error() == httplib::Error::Read) {
                    ++r.reconnected;
                    page = phone.get(path);
                }
                if (!page || page->status != 200) {
                    ++r.failed;
                    std::fprintf(stderr, "phone %d page: %s\n", i,
                                 page ? ("status " + std::to_string(page->status)).c_str()
                                      : httplib::to_string(page.error()).c_str());
                    continue;
                }
                const httplib::Result saved = phone.postReport(
                    reportForm(phone, page->body, r.project, QStringLiteral("phone %1 save %2").arg(i).arg(n)));
                r.latencies.push_back(double(t.nsecsElapsed()) / 1e6);
                if (saved && saved->status == 303) {
                    r.acknowledged = n;
                    ++r.saves;
                }
                else if (saved && saved->status == 409)
                    ++r.refused;
                else {
                    ++r.failed;
                    std::fprintf(stderr, "phone %d: %s\n", i,
                                 saved ? ("status " + std::to_string(saved->status)).c_str()
                                       : httplib::to_string(saved.error()).c_str());
                }
            }
        });
    std::this_thread::sleep_for(std::chrono::seconds(seconds));
    stop = true;
    for (std::thread &t : threads)
        t.join();
    const double elapsed = double(wall.elapsed()) / 1000.0;
    server.stop();

    // Every acknowledged save must be what is stored (for projects with one phone: its last one).
    int lost = 0, saved = 0, refused = 0, failed = 0, reconnected = 0;
    std::vector<double> all;
    DataModule module(settings, QStringLiteral("bench_check"));
    module.open();
    for (int i = 0; i < phones; ++i) {
        const PhoneResult &r = results[size_t(i)];
        saved += r.saves;
        refused += r.refused;
        reconnected += r.reconnected;
        failed += r.failed;
        all.insert(all.end(), r.latencies.begin(), r.latencies.end());
        if (phones > int(projects.size()) || r.acknowledged < 0)
            continue;
        const PhoneReport stored = loadPhoneReport(module.db(), r.project, Clock::today(), QString());
        // The last acknowledged save, or a later one whose answer the phone did not wait for.
        static const QRegularExpression form(QStringLiteral("^phone ([0-9]+) save ([0-9]+)$"));
        const QRegularExpressionMatch m = form.match(commaTextToLines(stored.header.WorkDetail).value(0));
        if (!m.hasMatch() || m.captured(1).toInt() != i || m.captured(2).toInt() < r.acknowledged
            || stored.own.size() != 10)
            ++lost;
    }
    std::printf("\n%d phones for %.0f s: %d saves answered (%.1f per second), %d told of a colleague's save, "
                "%d failed; save round trip (page + save) median %.0f ms, 95%% %.0f ms, slowest %.0f ms; "
                "acknowledged saves not stored: %d; connections opened again after the server closed an idle one: %d\n",
                phones, elapsed, saved, double(saved) / elapsed, refused, failed,
                percentile(all, 0.5), percentile(all, 0.95), percentile(all, 1.0), lost, reconnected);
    return lost == 0 && failed == 0 ? 0 : 1;
}
