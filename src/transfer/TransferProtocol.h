#pragma once

#include <QString>
#include <QUrl>
#include <QtGlobal>

#include <optional>

namespace orvo {

struct DeviceCatalog;

// Constants and pure rules of the paired HTTPS protocol between the desktop
// and a phone. Stateless; every function may run on any thread.
namespace TransferProtocol {

inline constexpr int pairingCodeLength = 6;
// Seconds; a pairing reply's expiry may lie at most this plus 30 s ahead.
inline constexpr double maximumSessionLifetime = 900.0;
// The store's range size and the largest range fetchRange accepts.
inline constexpr qint64 chunkSize = 8388608;

// Lower-cased, with whitespace, line breaks, ":" and "-" removed.
QString normalizedSHA256(const QString& value);
// The normalised form is 64 hexadecimal digits.
bool isValidSHA256(const QString& value);
// First 128 bits in eight upper-case groups of four, or "Unavailable".
QString shortFingerprint(const QString& value);
// Exactly six user-perceived characters, each numeric. Nothing is trimmed.
bool isValidPairingCode(const QString& code);

// "scheme://host:port", lower-cased, the scheme's default port filled in.
std::optional<QString> origin(const QUrl& of);
bool isSameOrigin(const QUrl& a, const QUrl& b);

// `path` on the base's origin, without query or fragment. Throws
// TransferProtocolError (invalid).
QUrl endpoint(const QUrl& base, const QString& path);
// A catalog file reference made absolute against the catalog URL; it must
// stay on the catalog's HTTPS origin. Throws TransferProtocolError (invalid).
QUrl resolvedFileURL(const QString& reference, const QUrl& catalogURL);
// resolvedFileURL, then the path must be the clip's immutable file route.
QUrl resolvedClipURL(const QString& reference, const QString& clipId, const QUrl& catalogURL, bool timingSidecar);

struct ContentRange {
    qint64 start = 0;
    qint64 end = 0; // inclusive
    qint64 total = 0;
    friend bool operator==(const ContentRange&, const ContentRange&) = default;
};
// "bytes START-END/TOTAL" with 0 <= start <= end < total.
std::optional<ContentRange> parseContentRange(const QString& value);
// The digest of a "sha256:" entity tag (weak or strong, quoted or not).
std::optional<QString> normalizedETagDigest(const QString& value);

// One path segment that names a file inside its folder: not "." or "..",
// no "/" and no control character (a NUL would cut a local path short).
bool isSingleFileName(const QString& name);

// Decides whether a phone's catalog may enter the library; throws
// TransferProtocolError (invalid) with the text of the first broken rule.
void validateAuthenticatedCatalog(const DeviceCatalog& catalog, const QUrl& baseURL);

} // namespace TransferProtocol

} // namespace orvo
