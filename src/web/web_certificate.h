#pragma once
// The server's TLS certificate: the one the administrator names, or a self-signed one the server
// makes at its first start (an EC P-256 key, valid ten years, for the machine's name, localhost
// and 127.0.0.1). Phones are told its fingerprint to compare before they trust it.

#include <QString>
#include <QStringList>

// Writes a new key (owner-only, 0600) and a self-signed certificate for `names` (host names or IP
// addresses). Throws std::runtime_error with a Japanese message when it cannot.
void makeSelfSignedCertificate(const QString &certPath, const QString &keyPath, const QStringList &names);

// The SHA-256 fingerprint of a PEM certificate file as "AB:CD:...". Throws std::runtime_error.
QString certificateFingerprint(const QString &certPath);
