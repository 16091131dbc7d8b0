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

#include <functional>
#include <memory>
#include <stdexcept>

namespace {
[[noreturn]] void fail(const QString &text)
{
    throw std::runtime_error(text.toStdString());
}

template <typename T, void (*Free)(T *)> struct Deleter {
    void operator()(T *p) const { Free(p); }
};
using Key = std::unique_ptr<EVP_PKEY, Deleter<EVP_PKEY, EVP_PKEY_free>>;
using Cert = std::unique_ptr<X509, Deleter<X509, X509_free>>;
using Bio = std::unique_ptr<BIO, Deleter<BIO, BIO_free_all>>;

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
    QDir().mkpath(QFileInfo(path).absolutePath());
    QSaveFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        fail(QStringLiteral("証明書のファイルを書けません: %1（%2）").arg(path, f.errorString()));
    if (secret)
        f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    f.write(bytes);
    if (!f.commit())
        fail(QStringLiteral("証明書のファイルを書けません: %1（%2）").arg(path, f.errorString()));
}
}  // namespace

void makeSelfSignedCertificate(const QString &certPath, const QString &keyPath, const QStringList &names)
{
    Key key(EVP_EC_gen("P-256"));
    if (!key)
        fail(QStringLiteral("証明書の鍵を作成できませんでした。"));
    Cert cert(X509_new());
    X509_set_version(cert.get(), 2);
    // A random serial number, so that a browser never meets two certificates with the same one.
    unsigned char serial[16];
    if (RAND_bytes(serial, sizeof serial) != 1)
        fail(QStringLiteral("証明書を作成できませんでした（乱数）。"));
    serial[0] &= 0x7f;
    BIGNUM *bn = BN_bin2bn(serial, sizeof serial, nullptr);
    BN_to_ASN1_INTEGER(bn, X509_get_serialNumber(cert.get()));
    BN_free(bn);
    X509_gmtime_adj(X509_getm_notBefore(cert.get()), -3600);
    X509_gmtime_adj(X509_getm_notAfter(cert.get()), 10L * 365 * 24 * 3600);
    X509_set_pubkey(cert.get(), key.get());
    X509_NAME *name = X509_get_subject_name(cert.get());
    const QByteArray cn = (names.isEmpty() ? QStringLiteral("sitelog") : names.first()).toUtf8();
    X509_NAME_add_entry_by_txt(name, "O", MBSTRING_UTF8, reinterpret_cast<const unsigned char *>("sitelog"), -1,
                               -1, 0);
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_UTF8, reinterpret_cast<const unsigned char *>(cn.constData()),
                               -1, -1, 0);
    X509_set_issuer_name(cert.get(), name);

    QStringList alt;
    for (const QString &n : names)
        alt << (isAddress(n) ? QStringLiteral("IP:") : QStringLiteral("DNS:")) + n;
    X509V3_CTX ctx;
    X509V3_set_ctx_nodb(&ctx);
    X509V3_set_ctx(&ctx, cert.get(), cert.get(), nullptr, nullptr, 0);
    const QByteArray altText = alt.join(QLatin1Char(',')).toUtf8();
    for (const auto &[nid, value] :
         {std::pair{NID_subject_alt_name, altText.constData()},
          std::pair{NID_basic_constraints, "critical,CA:FALSE"}, std::pair{NID_ext_key_usage, "serverAuth"}}) {
        if (nid == NID_subject_alt_name && alt.isEmpty())
            continue;
        X509_EXTENSION *ext = X509V3_EXT_conf_nid(nullptr, &ctx, nid, value);
        if (!ext)
            fail(QStringLiteral("証明書を作成できませんでした（拡張）。"));
        X509_add_ext(cert.get(), ext, -1);
        X509_EXTENSION_free(ext);
    }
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
    X509_digest(cert.get(), EVP_sha256(), md, &size);
    QStringList parts;
    for (unsigned int i = 0; i < size; ++i)
        parts << QStringLiteral("%1").arg(md[i], 2, 16, QLatin1Char('0')).toUpper();
    return parts.join(QLatin1Char(':'));
}
