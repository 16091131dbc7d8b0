// The phone page server's login: the login form and its check, with the brake on repeated failures.

#include "web/web_server_parts.h"

#include "common/clock.h"

#include <QFile>

using namespace web_server_parts;

void WebServer::Impl::loginGet(const httplib::Request &, httplib::Response &res, const QString &message,
                               int status, const QString &name)
{
    const std::string token = randomToken();
    res.set_header("Set-Cookie", cookieHeader(LoginCookie, token, 30 * 60));
    html(res, status, loginPage(QString::fromStdString(token), message, name, caFingerprint));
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
    const std::string key = name.toLower().toStdString();
    const bool knownDevice = limiter.knownDevice(cookie(req, DeviceCookie), key);
    const int wait = limiter.begin(key, req.remote_addr, knownDevice);
    if (wait > 0) {
        recordLogin(QStringLiteral("制限中（あと%1秒）").arg(wait), name, req.remote_addr);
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
        database([&] { hash = (readAccess(), passwordHashOf(db(), name)); });
    // An unknown name costs as much time as a wrong password, so that names cannot be probed. A
    // check takes a good deal of memory on purpose: a few at a time, however many phones log in,
    // and on the connection's thread, not a database thread.
    bool ok = false;
    {
        const std::lock_guard slot(
            loginSlots[std::hash<std::string>()(req.remote_addr + std::to_string(req.remote_port))
                       % loginSlots.size()]);
        ok = hash ? verifyPassword(*hash, password) : (verifyPassword(dummyHash, password), false);
    }
    if (!ok) {
        recordLogin(QStringLiteral("失敗"), name, req.remote_addr);
        loginGet(req, res, QStringLiteral("ユーザー名またはパスワードが違います。"), 401, name);
        return;
    }
    limiter.succeeded(key, req.remote_addr);
    recordLogin(QStringLiteral("ログイン"), name, req.remote_addr);
    const std::string token = sessions.create(name.toStdString(), hash->toStdString());
    res.set_header("Set-Cookie", cookieHeader(SessionCookie, token, sessions.lifetime().count()));
    res.set_header("Set-Cookie", cookieHeader(LoginCookie, "", 0));
    res.set_header("Set-Cookie", cookieHeader(DeviceCookie, limiter.rememberDevice(key), 400LL * 24 * 60 * 60));
    redirect(res, QStringLiteral("/"));
}

// One line a login, failure or brake, for the office's administrator: when, what, which name,
// from where. The password is never written.
void WebServer::Impl::recordLogin(const QString &what, const QString &name, const std::string &address)
{
    QString printable = name.left(40);
    for (QChar &c : printable)
        if (c.category() == QChar::Other_Control || c == QLatin1Char('\t'))
            c = QLatin1Char('?');
    const QString line = QStringLiteral("%1\t%2\t%3\t%4\n")
                             .arg(Clock::now().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")), what, printable,
                                  QString::fromStdString(address));
    const std::lock_guard lock(loginLogMutex);
    std::fprintf(stderr, "sitelog --serve: %s", line.toUtf8().constData());
    if (o.loginLogPath.isEmpty())
        return;
    QFile file(o.loginLogPath);
    if (file.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Text))
        file.write(line.toUtf8());
}
