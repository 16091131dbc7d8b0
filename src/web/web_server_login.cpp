// The phone page server's login: the login form and its check, with the brake on repeated failures.

#include "web/web_server_parts.h"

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
