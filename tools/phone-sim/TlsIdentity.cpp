/*
 * Creates P-256 keys with X.509 certificates in memory and exports the certificates as DER, PEM or
 * a SHA-256 digest. The public factories all go through make and differ only in the issuer and the
 * authority flag they pass. Copies of an identity share the same OpenSSL objects by reference
 * count, so copying is cheap and both sides yield the same digest.
 */
#include "TlsIdentity.h"

#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rand.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <stdexcept>

namespace orvo::phonesim {

namespace {

void check(bool ok, const char* what)
{
    if (!ok)
        throw std::runtime_error(std::string("phone simulator: ") + what);
}

// The context names the issuer and the certificate, so that values such as "hash" can be computed
// from them. The certificate must therefore already hold whatever the extension is derived from.
void addExtension(X509* certificate, X509* issuer, int nid, const char* value)
{
    X509V3_CTX context;
    X509V3_set_ctx_nodb(&context);
    X509V3_set_ctx(&context, issuer, certificate, nullptr, nullptr, 0);
    X509_EXTENSION* extension = X509V3_EXT_conf_nid(nullptr, &context, nid, value);
    check(extension != nullptr, "certificate extension");
    // X509_add_ext stores its own copy, so the local extension is freed afterwards; -1 appends it
    // at the end.
    X509_add_ext(certificate, extension, -1);
    X509_EXTENSION_free(extension);
}

} // namespace

void TlsIdentity::KeyDeleter::operator()(EVP_PKEY* key) const
{
    EVP_PKEY_free(key);
}
void TlsIdentity::CertificateDeleter::operator()(X509* certificate) const
{
    X509_free(certificate);
}

TlsIdentity::TlsIdentity(
    std::unique_ptr<EVP_PKEY, KeyDeleter> key, std::unique_ptr<X509, CertificateDeleter> certificate)
    : m_key(std::move(key)), m_certificate(std::move(certificate))
{ }

TlsIdentity::TlsIdentity(const TlsIdentity& other)
{
    *this = other;
}

// The source must still hold its key and certificate; a moved-from identity has neither.
TlsIdentity& TlsIdentity::operator=(const TlsIdentity& other)
{
    if (this != &other) {
        // The counts go up before the resets, so if both sides already share an object, dropping
        // the old reference cannot free it.
        EVP_PKEY_up_ref(other.m_key.get());
        X509_up_ref(other.m_certificate.get());
        m_key.reset(other.m_key.get());
        m_certificate.reset(other.m_certificate.get());
    }
    return *this;
}

TlsIdentity::TlsIdentity(TlsIdentity&&) noexcept = default;
TlsIdentity& TlsIdentity::operator=(TlsIdentity&&) noexcept = default;
TlsIdentity::~TlsIdentity() = default;

// A null issuer makes the certificate its own issuer, signed with the new key. Otherwise the
// issuer lends its name and key for the duration of the call, and no pointer to it is kept.
TlsIdentity TlsIdentity::make(const QString& commonName, const TlsIdentity* issuer, bool isAuthority)
{
    std::unique_ptr<EVP_PKEY, KeyDeleter> key(EVP_EC_gen("P-256"));
    check(key != nullptr, "key generation");
    std::unique_ptr<X509, CertificateDeleter> certificate(X509_new());
    check(certificate != nullptr, "certificate");
    X509* cert = certificate.get();
    // The version field counts from zero, so 2 means X.509 v3, which extensions require.
    X509_set_version(cert, 2);
    unsigned char serial[16];
    RAND_bytes(serial, sizeof serial);
    // This holds the serial below 2^127, so it fits 16 DER octets without a leading zero to keep
    // it positive.
    serial[0] &= 0x7f;
    BIGNUM* serialNumber = BN_bin2bn(serial, sizeof serial, nullptr);
    BN_to_ASN1_INTEGER(serialNumber, X509_get_serialNumber(cert));
    BN_free(serialNumber);
    // Starting an hour in the past tolerates clients whose clock runs slightly behind. The
    // certificate expires seven days after it is made.
    X509_gmtime_adj(X509_getm_notBefore(cert), -3600);
    X509_gmtime_adj(X509_getm_notAfter(cert), 7L * 24 * 3600);
    X509_set_pubkey(cert, key.get());
    X509_NAME* name = X509_get_subject_name(cert);
    const QByteArray cn = commonName.toUtf8();
    X509_NAME_add_entry_by_txt(
        name, "CN", MBSTRING_UTF8, reinterpret_cast<const unsigned char*>(cn.constData()), -1, -1, 0);
    X509* issuerCert = issuer ? issuer->certificate() : cert;
    // The subject must be complete by now, since a self-signed certificate copies its issuer name
    // from it.
    X509_set_issuer_name(cert, X509_get_subject_name(issuerCert));
    if (isAuthority) {
        addExtension(cert, issuerCert, NID_basic_constraints, "critical,CA:TRUE");
        addExtension(cert, issuerCert, NID_key_usage, "critical,keyCertSign,cRLSign");
    } else {
        addExtension(cert, issuerCert, NID_basic_constraints, "critical,CA:FALSE");
        addExtension(cert, issuerCert, NID_ext_key_usage, "serverAuth");
        // An IP entry matches exactly one address, so each loopback address to be served has to be
        // listed.
        addExtension(cert, issuerCert, NID_subject_alt_name,
            "DNS:localhost,IP:127.0.0.1,IP:127.0.0.2,IP:127.0.0.3,IP:127.0.0.4,IP:127.0.0.5,IP:127.0.0.6,"
            "IP:127.0.0.7,IP:127.0.0.8,IP:127.0.0.9,IP:127.0.0.10");
    }
    // The identifier is a hash of the public key, so it needs the X509_set_pubkey call above.
    addExtension(cert, issuerCert, NID_subject_key_identifier, "hash");
    // Signing comes last because the signature covers every field and extension set before it.
    check(X509_sign(cert, issuer ? issuer->key() : key.get(), EVP_sha256()) > 0, "signing");
    return TlsIdentity(std::move(key), std::move(certificate));
}

TlsIdentity TlsIdentity::selfSigned(const QString& commonName)
{
    return make(commonName, nullptr, false);
}

TlsIdentity TlsIdentity::certificateAuthority(const QString& commonName)
{
    return make(commonName, nullptr, true);
}

TlsIdentity TlsIdentity::signedBy(const TlsIdentity& issuer, const QString& commonName)
{
    return make(commonName, &issuer, false);
}

QByteArray TlsIdentity::certificateDer() const
{
    // Given a null pointer, i2d_X509 allocates the buffer itself; it is copied into the result and
    // then freed.
    unsigned char* der = nullptr;
    const int length = i2d_X509(m_certificate.get(), &der);
    check(length > 0, "DER encoding");
    QByteArray result(reinterpret_cast<const char*>(der), length);
    OPENSSL_free(der);
    return result;
}

QByteArray TlsIdentity::certificatePem() const
{
    BIO* bio = BIO_new(BIO_s_mem());
    PEM_write_bio_X509(bio, m_certificate.get());
    char* data = nullptr;
    const long length = BIO_get_mem_data(bio, &data);
    // The data still belongs to the BIO, so it is copied before BIO_free.
    QByteArray result(data, int(length));
    BIO_free(bio);
    return result;
}

QString TlsIdentity::certificateSHA256() const
{
    const QByteArray der = certificateDer();
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    EVP_Digest(der.constData(), size_t(der.size()), digest, &length, EVP_sha256(), nullptr);
    return QString::fromLatin1(QByteArray(reinterpret_cast<const char*>(digest), int(length)).toHex());
}

} // namespace orvo::phonesim
