// The phone page server's parts for a site without signal and for trusting the server once: the
// service worker and its script, the web app manifest with the icons, and the office's certificate
// authority offered for download.

#include "web/web_server_parts.h"

#include "reports/photo_image.h"
#include "web/phone_offline.h"
#include "web/web_certificate.h"

#include <QBuffer>
#include <QImage>

using namespace web_server_parts;

namespace {
void content(httplib::Response &res, const QByteArray &bytes, const char *type)
{
    res.set_content(bytes.constData(), size_t(bytes.size()), type);
}
}  // namespace

void WebServer::Impl::loadAuthority()
{
    if (o.caCertPath.isEmpty())
        return;
    caDer = certificateDer(o.caCertPath);
    caFingerprint = certificateFingerprint(o.caCertPath);
}

void WebServer::Impl::phoneAppRoutes()
{
    httplib::Server &svr = *server;
    // For the whole site; fetched again by the browser at each visit, so that a new version of the
    // program reaches the phones.
    svr.Get("/sw.js", [](const httplib::Request &, httplib::Response &res) {
        content(res, serviceWorkerScript(), "text/javascript; charset=utf-8");
    });
    svr.Get("/static/offline.js", [](const httplib::Request &, httplib::Response &res) {
        content(res, offlineScript(), "text/javascript; charset=utf-8");
    });
    svr.Get("/manifest.webmanifest", [](const httplib::Request &, httplib::Response &res) {
        content(res, webAppManifest(), "application/manifest+json; charset=utf-8");
    });
    svr.Get(R"(/static/icon-(180|192|512)\.png)", [](const httplib::Request &req, httplib::Response &res) {
        content(res, appIconPng(std::stoi(req.matches[1].str())), "image/png");
    });
    // A stored photo large, for a logged-in phone (the thumbnails link to it): decoded, upright and
    // scaled to fit a phone's screen, as a JPEG whatever it was taken as.
    svr.Get(R"(/photo/(\d{1,9})/([0-9a-f]{64})/large\.jpg)",
            [this](const httplib::Request &req, httplib::Response &res) {
                // The session and the photo are read on a database thread, as every page's are.
                database([&] { largePhotoGet(req, res); });
            });
    // The authority's certificate in the form phones install (DER); not there with --cert.
    svr.Get("/sitelog-ca.crt", [this](const httplib::Request &, httplib::Response &res) {
        if (caDer.isEmpty()) {
            res.status = 404;
            return;
        }
        res.set_header("Content-Disposition", "attachment; filename=\"sitelog-ca.crt\"");
        content(res, caDer, "application/x-x509-ca-cert");
    });
}

void WebServer::Impl::largePhotoGet(const httplib::Request &req, httplib::Response &res)
{
    if (!session(req)) {
        redirect(res, QStringLiteral("/login"));
        return;
    }
    const int id = std::stoi(req.matches[1].str());
    const QString hash = QString::fromStdString(req.matches[2].str());
    QByteArray bytes;
    {
        const auto access = readAccess();
        bytes = readPhotoBytes(db(), id, hash);
    }
    const QImage image = bytes.isEmpty() ? QImage() : decodePhoto(bytes, QSize(1600, 1600));
    if (image.isNull()) {
        res.status = 404;
        return;
    }
    QByteArray jpeg;
    QBuffer buffer(&jpeg);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPG", 85);
    content(res, jpeg, "image/jpeg");
}
