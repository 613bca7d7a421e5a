#pragma once

#include <QByteArray>
#include <QString>

namespace orvo {

// The only trust decision for a phone's certificate: the SHA-256 of the
// presented leaf certificate's DER must equal the pin. No CA, host name,
// validity date or other certificate of the chain is looked at, so neither a
// system CA nor a matching certificate further up the chain can stand in
// for it.
class PinnedHTTPSDelegate {
public:
    // Normalises the pin with normalizedSHA256.
    explicit PinnedHTTPSDelegate(const QString& expectedFingerprint);

    const QString& expectedFingerprint() const { return m_expectedFingerprint; }

    bool acceptsServerCertificate(const QByteArray& leafDer) const;

    // libcurl CURLOPT_SSL_CTX_FUNCTION: installs the decision in place of
    // OpenSSL's chain verification. `delegate` is a PinnedHTTPSDelegate.
    static int installOnContext(void* curl, void* sslContext, void* delegate);

private:
    QString m_expectedFingerprint;
};

} // namespace orvo
