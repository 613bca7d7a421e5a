#pragma once

#include <QByteArray>
#include <QString>

#include <memory>

typedef struct evp_pkey_st EVP_PKEY;
typedef struct x509_st X509;

namespace orvo::phonesim {

// A private key and its certificate, generated in memory when the simulator
// starts (nothing is ever written to the repository).
class TlsIdentity {
public:
    // A self-signed certificate, as a phone presents.
    static TlsIdentity selfSigned(const QString& commonName);
    // A certificate authority, to prove that a trusted chain is no substitute
    // for the pinned digest.
    static TlsIdentity certificateAuthority(const QString& commonName);
    // A leaf certificate for 127.0.0.0/8 and localhost signed by `issuer`.
    static TlsIdentity signedBy(const TlsIdentity& issuer, const QString& commonName);

    TlsIdentity(const TlsIdentity& other);
    TlsIdentity& operator=(const TlsIdentity& other);
    TlsIdentity(TlsIdentity&&) noexcept;
    TlsIdentity& operator=(TlsIdentity&&) noexcept;
    ~TlsIdentity();

    // DER encoding of the certificate.
    QByteArray certificateDer() const;
    QByteArray certificatePem() const;
    // SHA-256 of the DER certificate, 64 lower-case hexadecimal digits.
    QString certificateSHA256() const;

    EVP_PKEY* key() const { return m_key.get(); }
    X509* certificate() const { return m_certificate.get(); }

private:
    struct KeyDeleter {
        void operator()(EVP_PKEY* key) const;
    };
    struct CertificateDeleter {
        void operator()(X509* certificate) const;
    };
    TlsIdentity(std::unique_ptr<EVP_PKEY, KeyDeleter> key, std::unique_ptr<X509, CertificateDeleter> certificate);
    static TlsIdentity make(const QString& commonName, const TlsIdentity* issuer, bool isAuthority);

    std::unique_ptr<EVP_PKEY, KeyDeleter> m_key;
    std::unique_ptr<X509, CertificateDeleter> m_certificate;
};

} // namespace orvo::phonesim
