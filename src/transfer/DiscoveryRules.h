#pragma once

#include "model/DiscoveredDevice.h"
#include "transfer/DnsSdBackend.h"

#include <QByteArray>
#include <QHash>
#include <QLatin1String>
#include <QList>
#include <QString>
#include <QUrl>

#include <optional>

// The pure rules of Bonjour discovery: how a resolved service becomes a
// DiscoveredDevice. LANDiscovery applies them to what the DNS-SD backend
// reports.
namespace orvo::discovery {

// Authenticated transfer service; default scheme "https".
inline constexpr QLatin1String transferServiceType{"_orvo-transfer._tcp."};
// Older catalog service; default scheme "http".
inline constexpr QLatin1String legacyServiceType{"_orvo._tcp."};
inline constexpr QLatin1String browseDomain{"local."};
inline constexpr QLatin1String defaultCatalogPath{"/orvo/v1/catalog"};
inline constexpr QLatin1String defaultPairingPath{"/orvo/v1/pair"};

// type, "|", name, "|", domain.
QString serviceKey(const QString& type, const QString& name, const QString& domain);

// The TXT strings as a map from key to value bytes (RFC 6763 section 6): a
// string without "=" is a key with an empty value, empty strings and strings
// that begin with "=" are skipped, and only the first string of a key counts.
// Keys are kept exactly as received (no case folding).
QHash<QString, QByteArray> decodeTxtRecord(const QList<QByteArray>& strings);

// The value as text when its bytes are valid UTF-8, untouched (a leading
// byte-order mark stays part of it); nothing otherwise.
std::optional<QString> txtText(const QByteArray& value);

// scheme://host:port/path with the port always written and the path taken
// literally (characters a path cannot hold are percent-encoded). Nothing when
// the scheme is not an RFC 3986 scheme, the host is empty or not a valid host
// name, or the port is outside 1-65535.
std::optional<QUrl> catalogURL(const QString& scheme, const QString& host, int port, const QString& path);

// The device that a resolved service of `name` and `type` describes, or
// nothing when it has no host name, no port or no URL can be formed.
std::optional<DiscoveredDevice> deviceFromResolution(
    const QString& name, const QString& type, const DnsSdResolution& resolution);

} // namespace orvo::discovery
