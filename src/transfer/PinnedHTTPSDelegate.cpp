/*
 * Puts a comparison of the leaf certificate's SHA-256 with one pin in place of OpenSSL's chain
 * verification. libcurl calls installOnContext(), which hooks two callbacks into the TLS context:
 * one asks the delegate about the certificate, the other records a client certificate request in
 * the TlsBinding and ends the handshake. Both get raw pointers, so the binding and its delegate
 * must outlive the connections.
 */
#include "transfer/PinnedHTTPSDelegate.h"

#include "transfer/TransferProtocol.h"

#include <curl/curl.h>
#include <openssl/evp.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>

namespace orvo {

namespace {

int verifyLeaf(X509_STORE_CTX* store, void* argument)
{
    const auto* delegate = static_cast<const PinnedHTTPSDelegate*>(argument);
    X509* leaf = X509_STORE_CTX_get0_cert(store);
    bool accepted = false;
    if (leaf) {
        unsigned char* der = nullptr;
        // Given a null pointer, i2d_X509() allocates the buffer itself, so it has to be freed
        // below. On failure the length is not positive and the certificate stays refused.
        const int length = i2d_X509(leaf, &der);
        if (length > 0)
            accepted = delegate->acceptsServerCertificate(QByteArray(reinterpret_cast<const char*>(der), length));
        OPENSSL_free(der);
    }
    // OpenSSL keeps this error as the connection's verify result, so it has to agree with the
    // return value.
    X509_STORE_CTX_set_error(store, accepted ? X509_V_OK : X509_V_ERR_APPLICATION_VERIFICATION);
    return accepted ? 1 : 0;
}

// Called only when the phone asks for a client certificate. Returning 0
// ends the handshake with an alert, before the request is sent.
int cancelCertificateRequest(SSL*, void* argument)
{
    static_cast<PinnedHTTPSDelegate::TlsBinding*>(argument)->clientCertificateRequested = true;
    return 0;
}

} // namespace

PinnedHTTPSDelegate::PinnedHTTPSDelegate(const QString& expectedFingerprint)
    : m_expectedFingerprint(TransferProtocol::normalizedSHA256(expectedFingerprint))
{ }

bool PinnedHTTPSDelegate::acceptsServerCertificate(const QByteArray& leafDer) const
{
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (EVP_Digest(leafDer.constData(), size_t(leafDer.size()), digest, &length, EVP_sha256(), nullptr) != 1)
        return false;
    // toHex() writes lower-case digits without separators, and the comparison is exact, so the pin
    // must have the same form.
    const QByteArray hex = QByteArray(reinterpret_cast<const char*>(digest), int(length)).toHex();
    return QLatin1String(hex) == m_expectedFingerprint;
}

bool PinnedHTTPSDelegate::isAuthenticationChallenge(int status, const QHash<QByteArray, QByteArray>& headers)
{
    return status == 401 && !headers.value("www-authenticate").isEmpty();
}

int PinnedHTTPSDelegate::installOnContext(void*, void* sslContext, void* binding)
{
    auto* context = static_cast<SSL_CTX*>(sslContext);
    auto* tls = static_cast<TlsBinding*>(binding);
    // Peer verification stays required; only what "verified" means changes.
    SSL_CTX_set_verify(context, SSL_VERIFY_PEER, nullptr);
    SSL_CTX_set_cert_verify_callback(context, verifyLeaf, const_cast<PinnedHTTPSDelegate*>(tls->delegate));
    SSL_CTX_set_cert_cb(context, cancelCertificateRequest, tls);
    return CURLE_OK;
}

} // namespace orvo
