#pragma once
// What lets the phone page work where a site has no signal and open like an app: the web app
// manifest with the program's icon, the service worker that keeps the pages, style, script and
// the form's data on the phone, and the page script that keeps a report saved without signal in
// the phone's own database (IndexedDB) and sends it, in order, when the server is reachable again.
// Also the login page's part that offers the office's certificate authority to the phone.

#include <QByteArray>
#include <QString>

// The web app manifest (application/manifest+json): Japanese name, the icon, opened stand-alone.
QByteArray webAppManifest();

// The program's icon as a PNG of `size` pixels (192, 512, or 180 for the iPhone's home screen).
QByteArray appIconPng(int size);

// The service worker (/sw.js, for the whole site).
QByteArray serviceWorkerScript();

// The page script of the offline part (/static/offline.js): registers the service worker, shows
// and sends the reports waiting on the phone, and refills the form of one of them.
QByteArray offlineScript();

// The login page's offer of the office's certificate authority (download, short instructions
// for Android and iPhone, the fingerprint to compare); empty without one.
QString trustSection(const QString &caFingerprint);
