#pragma once

#include <QByteArray>
#include <QHash>
#include <QString>

#include <atomic>

namespace orvo {

// The only trust decision for a phone's certificate: the SHA-256 of the
// presented leaf certificate's DER must equal the pin. No CA, host name,
// validity date or other certificate of the chain is looked at, so neither a
// system CA nor a matching certificate further up the chain can stand in
// for it. Every other challenge (a request for a client certificate, an
// HTTP authentication challenge) is cancelled: this computer has no
// credentials to give but the bearer token.
class PinnedHTTPSDelegate {
public:
    // Normalises the pin with normalizedSHA256.
    explicit PinnedHTTPSDelegate(const QString& expectedFingerprint);

    const QString& expectedFingerprint() const { return m_expectedFingerprint; }

    bool acceptsServerCertificate(const QByteArray& leafDer) const;

    // A reply that challenges the client for credentials: a 401 naming an
    // authentication scheme. `headers` are lower-cased names, as HttpReply
    // keeps them.
    static bool isAuthenticationChallenge(int status, const QHash<QByteArray, QByteArray>& headers);

    // What one session's TLS connections answer with: this delegate, and a
    // record of a client-certificate request it cancelled (which the
    // session clears before each request and reads after it).
    struct TlsBinding {
        explicit TlsBinding(const PinnedHTTPSDelegate& d) : delegate(&d) { }
        const PinnedHTTPSDelegate* delegate;
        std::atomic<bool> clientCertificateRequested{false};
    };

    // libcurl CURLOPT_SSL_CTX_FUNCTION: installs the decisions in place of
    // OpenSSL's chain verification and client certificate choice. `binding`
    // is a TlsBinding that outlives the session's connections.
    static int installOnContext(void* curl, void* sslContext, void* binding);

private:
    QString m_expectedFingerprint;
};

} // namespace orvo
