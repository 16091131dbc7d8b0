#pragma once
// The server's TLS certificate: the one the administrator names, or one signed by the office's own
// certificate authority, which the server makes at its first start. A phone trusts the authority
// once (its certificate is offered on the login page, and its fingerprint printed to compare), and
// from then on every certificate the server makes for itself: a new one when the PC has a new name
// or address, or the old one nears its end.

#include <QString>
#include <QStringList>

// The four files of the office's certificates in `folder`.
struct OfficeCertificates {
    QString caCert, caKey;          // the authority (its key readable by its owner only)
    QString serverCert, serverKey;  // the server's, signed by the authority
};
OfficeCertificates officeCertificatesIn(const QString &folder);

// Makes the authority when it is missing, and the server's certificate when it is missing, was not
// signed by this authority, lacks one of `names` (host names or IP addresses; the first is its
// common name) or ends within a month. Gives the files it wrote. Throws std::runtime_error with a
// Japanese message when it cannot (an authority that is there but cannot be read is not replaced:
// every phone would have to trust the new one).
QStringList ensureOfficeCertificates(const OfficeCertificates &files, const QStringList &names);

// A PEM certificate file's certificate in DER form (what phones install). Throws std::runtime_error.
QByteArray certificateDer(const QString &certPath);

// Writes a new key (owner-only, 0600) and a self-signed certificate for `names` (host names or IP
// addresses). Throws std::runtime_error with a Japanese message when it cannot.
void makeSelfSignedCertificate(const QString &certPath, const QString &keyPath, const QStringList &names);

// The SHA-256 fingerprint of a PEM certificate file as "AB:CD:...". Throws std::runtime_error.
QString certificateFingerprint(const QString &certPath);
