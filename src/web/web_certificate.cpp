/*
 * Creates and keeps the office's TLS files with OpenSSL: a long-lived office certificate
 * authority, a server certificate it signs for the PC's names, and separately a plain self-signed
 * certificate. ensureOfficeCertificates reads the existing files, makes a new authority only when
 * neither of its files exists, and reissues the server certificate whenever
 * serverCertificateUsable rejects it. Each key and certificate is written as PEM. certificateDer
 * and certificateFingerprint read a certificate back so it can be offered to phones. OpenSSL
 * objects live in unique_ptr types with their own free functions, so an exception from fail
 * releases them.
 */
#include "web/web_certificate.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSaveFile>

#include <openssl/bn.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rand.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <ctime>
#include <functional>
#include <utility>
#include <vector>
#include <memory>
#include <stdexcept>

namespace {
[[noreturn]] void fail(const QString &text)
{
    throw std::runtime_error(text.toStdString());
}

// Lets unique_ptr release each OpenSSL type through its own free function.
template <typename T, void (*Free)(T *)> struct Deleter {
    void operator()(T *p) const { Free(p); }
};
using Key = std::unique_ptr<EVP_PKEY, Deleter<EVP_PKEY, EVP_PKEY_free>>;
using Cert = std::unique_ptr<X509, Deleter<X509, X509_free>>;
using Bio = std::unique_ptr<BIO, Deleter<BIO, BIO_free_all>>;

// Runs one PEM writer into a memory BIO and copies the bytes out while the BIO is alive, because
// the data pointer belongs to the BIO; a writer result other than 1 throws.
QByteArray pemOf(const std::function<int(BIO *)> &write)
{
    Bio bio(BIO_new(BIO_s_mem()));
    if (!bio || write(bio.get()) != 1)
        fail(QStringLiteral("証明書を作成できませんでした（PEM）。"));
    char *data = nullptr;
    const long size = BIO_get_mem_data(bio.get(), &data);
    return QByteArray(data, int(size));
}

// An IPv4 or IPv6 address rather than a host name.
bool isAddress(const QString &name)
{
    static const QRegularExpression v4(QStringLiteral("^[0-9]{1,3}(\\.[0-9]{1,3}){3}$"));
    return v4.match(name).hasMatch() || name.contains(QLatin1Char(':'));
}

void writeFile(const QString &path, const QByteArray &bytes, bool secret)
{
    // Parent folders are made first. QSaveFile writes to a temporary file and replaces the target
    // only on commit, so a failed write leaves the old file in place.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QSaveFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        fail(QStringLiteral("証明書のファイルを書けません: %1（%2）").arg(path, f.errorString()));
    // Key files get owner read and write only, set before any bytes are written.
    if (secret)
        f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    f.write(bytes);
    if (!f.commit())
        fail(QStringLiteral("証明書のファイルを書けません: %1（%2）").arg(path, f.errorString()));
}
}  // namespace

namespace {

Key newKey()
{
    // Every key here is an elliptic-curve P-256 key.
    Key key(EVP_EC_gen("P-256"));
    if (!key)
        fail(QStringLiteral("証明書の鍵を作成できませんでした。"));
    return key;
}

// A new certificate of `key` with a random serial number (a browser must never meet two with the
// same one), valid from an hour ago for `days`, named `commonName`.
Cert newCertificate(EVP_PKEY *key, const QString &commonName, long days)
{
    Cert cert(X509_new());
    // Version value 2 means X.509 v3, which the extensions added later require.
    X509_set_version(cert.get(), 2);
    unsigned char serial[16];
    if (RAND_bytes(serial, sizeof serial) != 1)
        fail(QStringLiteral("証明書を作成できませんでした（乱数）。"));
    // Clearing the top bit keeps the 128-bit serial positive, since an ASN.1 INTEGER is read as
    // signed.
    serial[0] &= 0x7f;
    BIGNUM *bn = BN_bin2bn(serial, sizeof serial, nullptr);
    BN_to_ASN1_INTEGER(bn, X509_get_serialNumber(cert.get()));
    BN_free(bn);
    // Starting an hour back lets a device whose clock runs slightly behind accept the certificate
    // at once.
    X509_gmtime_adj(X509_getm_notBefore(cert.get()), -3600);
    // days is turned into seconds: 825 days is 71,280,000 seconds.
    X509_gmtime_adj(X509_getm_notAfter(cert.get()), days * 24 * 3600);
    X509_set_pubkey(cert.get(), key);
    X509_NAME *name = X509_get_subject_name(cert.get());
    const QByteArray cn = commonName.toUtf8();
    // The subject gets O sitelog and CN commonName; the issuer name is set by each caller
    // afterwards.
    X509_NAME_add_entry_by_txt(name, "O", MBSTRING_UTF8, reinterpret_cast<const unsigned char *>("sitelog"), -1,
                               -1, 0);
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_UTF8, reinterpret_cast<const unsigned char *>(cn.constData()),
                               -1, -1, 0);
    return cert;
}

void addExtensions(X509 *cert, X509 *issuer, const std::vector<std::pair<int, QByteArray>> &extensions)
{
    X509V3_CTX ctx;
    X509V3_set_ctx_nodb(&ctx);
    // Giving the issuer lets the hash and keyid extensions reach the issuer's key; for the
    // authority, issuer and subject are the same certificate.
    X509V3_set_ctx(&ctx, issuer, cert, nullptr, nullptr, 0);
    for (const auto &[nid, value] : extensions) {
        X509_EXTENSION *ext = X509V3_EXT_conf_nid(nullptr, &ctx, nid, value.constData());
        if (!ext)
            fail(QStringLiteral("証明書を作成できませんでした（拡張）。"));
        // X509_add_ext adds a copy, so the local extension is freed after each add.
        X509_add_ext(cert, ext, -1);
        X509_EXTENSION_free(ext);
    }
}

QByteArray subjectAltNames(const QStringList &names)
{
    QStringList alt;
    for (const QString &n : names)
        alt << (isAddress(n) ? QStringLiteral("IP:") : QStringLiteral("DNS:")) + n;
    return alt.join(QLatin1Char(',')).toUtf8();
}

QByteArray readAll(const QString &path)
{
    QFile f(path);
    // A missing or unreadable file gives empty bytes, which the PEM readers turn into a null
    // certificate or key rather than an error; at most one MiB is read.
    if (!f.open(QIODevice::ReadOnly))
        return QByteArray();
    return f.read(1024 * 1024);
}

Cert readCertificate(const QString &path)
{
    const QByteArray pem = readAll(path);
    Bio bio(BIO_new_mem_buf(pem.constData(), int(pem.size())));
    return Cert(PEM_read_bio_X509(bio.get(), nullptr, nullptr, nullptr));
}

Key readKey(const QString &path)
{
    const QByteArray pem = readAll(path);
    Bio bio(BIO_new_mem_buf(pem.constData(), int(pem.size())));
    return Key(PEM_read_bio_PrivateKey(bio.get(), nullptr, nullptr, nullptr));
}

void writeKeyAndCertificate(const QString &certPath, const QString &keyPath, EVP_PKEY *key, X509 *cert)
{
    const QByteArray keyPem =
        pemOf([&](BIO *b) { return PEM_write_bio_PrivateKey(b, key, nullptr, nullptr, 0, nullptr, nullptr); });
    const QByteArray certPem = pemOf([&](BIO *b) { return PEM_write_bio_X509(b, cert); });
    // The key file is written before the certificate file.
    writeFile(keyPath, keyPem, true);
    writeFile(certPath, certPem, false);
}

// Whether the server's certificate can go on: signed by the office's authority, naming each of
// `names`, its key beside it, and more than a month left.
bool serverCertificateUsable(X509 *server, EVP_PKEY *serverKey, X509 *ca, const QStringList &names)
{
    // Any missing part (no file, or one that did not parse) makes the certificate unusable, so it
    // is made anew.
    if (!server || !serverKey || !ca)
        return false;
    EVP_PKEY *caKey = X509_get0_pubkey(ca);
    // The server certificate must carry the authority's signature, and serverKey must belong to
    // it.
    if (!caKey || X509_verify(server, caKey) != 1 || X509_check_private_key(server, serverKey) != 1)
        return false;
    // Also checks that the authority's name and key identifier match the certificate's issuer
    // fields.
    if (X509_check_issued(ca, server) != X509_V_OK)
        return false;
    // notAfter must lie more than 30 days ahead; X509_cmp_time gives -1 when it is earlier and 0
    // on error, and both reject it.
    time_t soon = time(nullptr) + 30L * 24 * 3600;
    if (X509_cmp_time(X509_get0_notAfter(server), &soon) <= 0)
        return false;
    // Each name must appear in the certificate, so a new PC name or address makes the certificate
    // unusable.
    for (const QString &n : names) {
        const QByteArray name = n.toUtf8();
        const int found = isAddress(n)
                              ? X509_check_ip_asc(server, name.constData(), 0)
                              : X509_check_host(server, name.constData(), size_t(name.size()), 0, nullptr);
        if (found != 1)
            return false;
    }
    return true;
}

}  // namespace

OfficeCertificates officeCertificatesIn(const QString &folder)
{
    const QDir dir(folder);
    return {dir.filePath(QStringLiteral("sitelog-ca.crt")), dir.filePath(QStringLiteral("sitelog-ca.key")),
            dir.filePath(QStringLiteral("sitelog-web.crt")), dir.filePath(QStringLiteral("sitelog-web.key"))};
}

QStringList ensureOfficeCertificates(const OfficeCertificates &files, const QStringList &names)
{
    QStringList made;
    Cert ca = readCertificate(files.caCert);
    Key caKey = readKey(files.caKey);
    // Reached when there is no authority, or its certificate and key do not match.
    if (!ca || !caKey || X509_check_private_key(ca.get(), caKey.get()) != 1) {
        // A new authority is made only when neither file exists; otherwise this stops, because
        // registered phones would need to install a new one.
        if (QFileInfo::exists(files.caCert) || QFileInfo::exists(files.caKey))
            fail(QStringLiteral("事務所の認証局の証明書または鍵を読めません: %1 / %2\n"
                                "（作り直すと、登録済みの端末はもう一度証明書を入れる必要があります。作り直す"
                                "ときは両方のファイルを別の場所へ移してから開始してください）")
                     .arg(files.caCert, files.caKey));
        caKey = newKey();
        // The first name, or sitelog when there is none, names the authority.
        const QString host = names.isEmpty() ? QStringLiteral("sitelog") : names.first();
        // Valid for twenty years: the phones trust it once.
        ca = newCertificate(caKey.get(), QStringLiteral("工事日報管理 %1 の認証局").arg(host), 20L * 365);
        // The authority is self-issued: its issuer is its own subject.
        X509_set_issuer_name(ca.get(), X509_get_subject_name(ca.get()));
        // pathlen:0 lets the authority sign server certificates but no further authorities.
        addExtensions(ca.get(), ca.get(),
                      {{NID_basic_constraints, "critical,CA:TRUE,pathlen:0"},
                       {NID_key_usage, "critical,keyCertSign,cRLSign"},
                       {NID_subject_key_identifier, "hash"}});
        if (X509_sign(ca.get(), caKey.get(), EVP_sha256()) == 0)
            fail(QStringLiteral("証明書に署名できませんでした。"));
        writeKeyAndCertificate(files.caCert, files.caKey, caKey.get(), ca.get());
        // made lists each certificate path written in this call, for the caller to report.
        made << files.caCert;
    }
    Cert server = readCertificate(files.serverCert);
    Key serverKey = readKey(files.serverKey);
    // After a new authority is made, the old server certificate fails the signature check here and
    // is reissued too.
    if (!serverCertificateUsable(server.get(), serverKey.get(), ca.get(), names)) {
        serverKey = newKey();
        // 825 days: the longest a phone accepts for a server's certificate. The server makes the
        // next one itself a month before the end (or when the PC has a new name or address).
        server = newCertificate(serverKey.get(), names.isEmpty() ? QStringLiteral("sitelog") : names.first(), 825);
        // The issuer is the authority's subject, and the signature below uses the authority's key.
        X509_set_issuer_name(server.get(), X509_get_subject_name(ca.get()));
        std::vector<std::pair<int, QByteArray>> extensions{{NID_basic_constraints, "critical,CA:FALSE"},
                                                           {NID_key_usage, "critical,digitalSignature"},
                                                           {NID_ext_key_usage, "serverAuth"},
                                                           {NID_subject_key_identifier, "hash"},
                                                           {NID_authority_key_identifier, "keyid:always"}};
        if (!names.isEmpty())
            extensions.insert(extensions.begin(), {NID_subject_alt_name, subjectAltNames(names)});
        addExtensions(server.get(), ca.get(), extensions);
        if (X509_sign(server.get(), caKey.get(), EVP_sha256()) == 0)
            fail(QStringLiteral("証明書に署名できませんでした。"));
        writeKeyAndCertificate(files.serverCert, files.serverKey, serverKey.get(), server.get());
        made << files.serverCert;
    }
    return made;
}

QByteArray certificateDer(const QString &certPath)
{
    Cert cert = readCertificate(certPath);
    if (!cert)
        fail(QStringLiteral("証明書のファイルが PEM 形式の証明書ではありません: %1").arg(certPath));
    unsigned char *der = nullptr;
    // i2d_X509 allocates the DER buffer itself, so it is copied into out and then released with
    // OPENSSL_free.
    const int size = i2d_X509(cert.get(), &der);
    if (size <= 0)
        fail(QStringLiteral("証明書を読めません: %1").arg(certPath));
    QByteArray out(reinterpret_cast<const char *>(der), size);
    OPENSSL_free(der);
    return out;
}

// Stands apart from the office authority: the certificate signs itself, lasts ten years, and
// carries no key usage or key identifiers.
void makeSelfSignedCertificate(const QString &certPath, const QString &keyPath, const QStringList &names)
{
    Key key(EVP_EC_gen("P-256"));
    if (!key)
        fail(QStringLiteral("証明書の鍵を作成できませんでした。"));
    Cert cert = newCertificate(key.get(), names.isEmpty() ? QStringLiteral("sitelog") : names.first(), 10L * 365);
    X509_set_issuer_name(cert.get(), X509_get_subject_name(cert.get()));
    std::vector<std::pair<int, QByteArray>> extensions;
    if (!names.isEmpty())
        extensions.emplace_back(NID_subject_alt_name, subjectAltNames(names));
    extensions.emplace_back(NID_basic_constraints, QByteArrayLiteral("critical,CA:FALSE"));
    extensions.emplace_back(NID_ext_key_usage, QByteArrayLiteral("serverAuth"));
    addExtensions(cert.get(), cert.get(), extensions);
    if (X509_sign(cert.get(), key.get(), EVP_sha256()) == 0)
        fail(QStringLiteral("証明書に署名できませんでした。"));

    const QByteArray keyPem = pemOf(
        [&](BIO *b) { return PEM_write_bio_PrivateKey(b, key.get(), nullptr, nullptr, 0, nullptr, nullptr); });
    const QByteArray certPem = pemOf([&](BIO *b) { return PEM_write_bio_X509(b, cert.get()); });
    writeFile(keyPath, keyPem, true);
    writeFile(certPath, certPem, false);
}

QString certificateFingerprint(const QString &certPath)
{
    QFile f(certPath);
    if (!f.open(QIODevice::ReadOnly))
        fail(QStringLiteral("証明書を読めません: %1（%2）").arg(certPath, f.errorString()));
    const QByteArray pem = f.readAll();
    Bio bio(BIO_new_mem_buf(pem.constData(), int(pem.size())));
    Cert cert(PEM_read_bio_X509(bio.get(), nullptr, nullptr, nullptr));
    if (!cert)
        fail(QStringLiteral("証明書のファイルが PEM 形式の証明書ではありません: %1").arg(certPath));
    unsigned char md[EVP_MAX_MD_SIZE];
    unsigned int size = 0;
    // The fingerprint is SHA-256 over the certificate's DER form; each byte becomes two uppercase
    // hex digits, joined by colons, so bytes 0x0a and 0xff give "0A:FF".
    X509_digest(cert.get(), EVP_sha256(), md, &size);
    QStringList parts;
    for (unsigned int i = 0; i < size; ++i)
        parts << QStringLiteral("%1").arg(md[i], 2, 16, QLatin1Char('0')).toUpper();
    return parts.join(QLatin1Char(':'));
}
