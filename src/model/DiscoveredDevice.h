#pragma once

#include <QString>
#include <QUrl>

#include <optional>

namespace orvo {

// One phone transfer service found and resolved on the local network.
struct DiscoveredDevice {
    QString serviceName;
    QUrl catalogURL;
    QString serviceType = QStringLiteral("_orvo._tcp.");
    std::optional<QString> deviceId;
    std::optional<QString> sessionId;
    // As advertised, not normalised.
    std::optional<QString> certificateSHA256;
    QString pairPath = QStringLiteral("/orvo/v1/pair");
    bool foregroundOnly = false;

    // List identity: type, name, catalog URL, session id and digest joined by "|".
    QString id() const;
    bool supportsAuthenticatedTransfer() const;
    // First 128 bits of the digest in eight upper-case groups of four, or
    // "Unavailable".
    QString fingerprintDisplay() const;

    friend bool operator==(const DiscoveredDevice& a, const DiscoveredDevice& b)
    {
        return a.serviceName == b.serviceName
            && a.catalogURL.toString(QUrl::FullyEncoded) == b.catalogURL.toString(QUrl::FullyEncoded)
            && a.serviceType == b.serviceType && a.deviceId == b.deviceId && a.sessionId == b.sessionId
            && a.certificateSHA256 == b.certificateSHA256 && a.pairPath == b.pairPath
            && a.foregroundOnly == b.foregroundOnly;
    }
};

} // namespace orvo
