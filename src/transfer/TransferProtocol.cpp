/*
 * Holds the text and URL rules of the transfer protocol: digests, pairing codes, origins, file
 * routes and the two reply headers that describe a range. Parsers of header values return an empty
 * optional on bad input, while the functions that build or resolve URLs throw
 * TransferProtocolError. The URL functions build on each other: resolvedClipURL adds a route check
 * to resolvedFileURL, which relies on isSameOrigin and so on origin. None of the functions keeps
 * state between calls.
 */
#include "transfer/TransferProtocol.h"

#include "model/DigestText.h"
#include "model/Text.h"
#include "transfer/TransferProtocolError.h"

#include <QStringList>
#include <QTextBoundaryFinder>

#include <unicode/uchar.h>

#include <limits>

namespace orvo::TransferProtocol {

namespace {

const QString kRequiresHTTPS = QStringLiteral("Authenticated transfer requires HTTPS.");
const QString kEndpointChangedOrigin = QStringLiteral("Transfer endpoint changed origin.");
const QString kFileOffOrigin = QStringLiteral("Catalog file URL must remain on the authenticated HTTPS origin.");
const QString kRouteMismatch = QStringLiteral("Catalog file route does not match its immutable clip ID.");

// Signed decimal 64-bit integer: optional "+" or "-", then ASCII digits only.
std::optional<qint64> parseSignedInt64(QStringView text)
{
    qsizetype i = 0;
    bool negative = false;
    if (!text.isEmpty() && (text[0] == QLatin1Char('+') || text[0] == QLatin1Char('-'))) {
        negative = text[0] == QLatin1Char('-');
        i = 1;
    }
    // Refuses both an empty text and a lone sign.
    if (i == text.size())
        return std::nullopt;
    // Holds the negated number: "12" goes 0, -1, -12 and is returned as 12.
    qint64 value = 0;
    for (; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        if (c < u'0' || c > u'9')
            return std::nullopt;
        const int digit = c - u'0';
        // Accumulate negatively so that INT64_MIN is representable.
        if (__builtin_mul_overflow(value, 10, &value) || __builtin_sub_overflow(value, digit, &value))
            return std::nullopt;
    }
    if (negative)
        return value;
    // 9223372036854775808 without a minus sign ends up here; its positive value does not fit in a
    // qint64, so it cannot be negated.
    if (value == std::numeric_limits<qint64>::min())
        return std::nullopt;
    return -value;
}

bool isNumericCharacter(char32_t codePoint)
{
    // Wider than ASCII digits: any character with a Unicode numeric type passes, such as an
    // Arabic-Indic digit or a fraction sign.
    return u_getIntPropertyValue(UChar32(codePoint), UCHAR_NUMERIC_TYPE) != U_NT_NONE;
}

} // namespace

QString normalizedSHA256(const QString& value)
{
    return digest::normalized(value);
}

bool isValidSHA256(const QString& value)
{
    return text::isHexDigits(normalizedSHA256(value), 64);
}

QString shortFingerprint(const QString& value)
{
    const QString normalized = normalizedSHA256(value);
    if (!text::isHexDigits(normalized, 64))
        return QStringLiteral("Unavailable");
    QStringList groups;
    // Shows the first 32 of the 64 digits, as eight groups of four.
    for (int i = 0; i < 8; ++i)
        groups.append(normalized.mid(i * 4, 4).toUpper());
    return groups.join(QLatin1Char(' '));
}

bool isValidPairingCode(const QString& code)
{
    if (code.isEmpty())
        return false;
    // Counts graphemes and not UTF-16 units, so a digit with a combining mark is one character;
    // its first code point decides whether it is numeric.
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, code);
    qsizetype start = 0;
    int count = 0;
    while (true) {
        const qsizetype next = finder.toNextBoundary();
        if (next == -1)
            break;
        ++count;
        if (count > pairingCodeLength)
            return false;
        char32_t first = code.at(start).unicode();
        // A character outside the basic plane takes two units; a surrogate tested alone would not
        // count as numeric.
        if (code.at(start).isHighSurrogate() && start + 1 < code.size() && code.at(start + 1).isLowSurrogate())
            first = QChar::surrogateToUcs4(code.at(start), code.at(start + 1));
        if (!isNumericCharacter(first))
            return false;
        start = next;
    }
    return count == pairingCodeLength;
}

std::optional<QString> origin(const QUrl& of)
{
    const QString scheme = of.scheme().toLower();
    if (scheme.isEmpty())
        return std::nullopt;
    const QString host = of.host(QUrl::FullyDecoded).toLower();
    if (host.isEmpty())
        return std::nullopt;
    int port = of.port();
    if (port != -1) {
        // Qt reports a missing port as -1, so this refuses an explicit port 0.
        if (port < 1)
            return std::nullopt;
    } else if (scheme == QLatin1String("https")) {
        port = 443;
    } else if (scheme == QLatin1String("http")) {
        port = 80;
    } else {
        return std::nullopt;
    }
    return scheme + QStringLiteral("://") + host + QLatin1Char(':') + QString::number(port);
}

bool isSameOrigin(const QUrl& a, const QUrl& b)
{
    return origin(a) == origin(b);
}

QUrl endpoint(const QUrl& base, const QString& path)
{
    if (base.scheme().toLower() != QLatin1String("https"))
        throw TransferProtocolError::invalid(kRequiresHTTPS);
    if (!base.isValid())
        throw TransferProtocolError::invalid(kRequiresHTTPS);
    QUrl result = base;
    // In decoded mode a percent sign in the path stands for itself and is not read as the start of
    // an escape.
    result.setPath(path.startsWith(QLatin1Char('/')) ? path : QLatin1Char('/') + path, QUrl::DecodedMode);
    // Drops whatever query and fragment the base carried, so they do not leak into the endpoint.
    result.setQuery(QString());
    result.setFragment(QString());
    if (!result.isValid() || !isSameOrigin(result, base))
        throw TransferProtocolError::invalid(kEndpointChangedOrigin);
    return result;
}

QUrl resolvedFileURL(const QString& reference, const QUrl& catalogURL)
{
    // Strict parsing: a reference with characters that a URL cannot hold is
    // no URL at all rather than something Qt repairs.
    const QUrl parsed(reference, QUrl::StrictMode);
    if (reference.isEmpty() || !parsed.isValid())
        throw TransferProtocolError::invalid(kFileOffOrigin);
    const QUrl resolved = catalogURL.resolved(parsed);
    if (!resolved.isValid() || resolved.scheme().toLower() != QLatin1String("https"))
        throw TransferProtocolError::invalid(kFileOffOrigin);
    // An absolute or "//host/path" reference replaces the catalog's host when resolved, so being
    // HTTPS is not enough.
    if (!isSameOrigin(resolved, catalogURL))
        throw TransferProtocolError::invalid(kFileOffOrigin);
    return resolved;
}

QUrl resolvedClipURL(const QString& reference, const QString& clipId, const QUrl& catalogURL, bool timingSidecar)
{
    const QUrl resolved = resolvedFileURL(reference, catalogURL);
    QString expected = QStringLiteral("/orvo/v1/files/") + clipId;
    if (timingSidecar)
        expected += QStringLiteral(".timing.json");
    // The whole decoded path must be equal: clip "a1" with its sidecar allows just
    // "/orvo/v1/files/a1.timing.json".
    if (resolved.path(QUrl::FullyDecoded) != expected || resolved.hasQuery() || resolved.hasFragment())
        throw TransferProtocolError::invalid(kRouteMismatch);
    return resolved;
}

std::optional<ContentRange> parseContentRange(const QString& value)
{
    const QString trimmed = value.trimmed();
    if (!trimmed.toLower().startsWith(QLatin1String("bytes ")))
        return std::nullopt;
    // Skips "bytes ". From "bytes 0-99/200" this leaves "0-99/200", which splits into the bounds 0
    // and 99 and the total 200.
    const QStringView rest = QStringView(trimmed).mid(6);
    const auto pieces = rest.split(QLatin1Char('/'));
    if (pieces.size() != 2)
        return std::nullopt;
    // An unknown total, written "*", is not a number and is refused.
    const auto total = parseSignedInt64(pieces[1]);
    if (!total || *total < 1)
        return std::nullopt;
    // A negative start such as "-1-5" splits into three pieces and fails the count.
    const auto bounds = pieces[0].split(QLatin1Char('-'));
    if (bounds.size() != 2)
        return std::nullopt;
    const auto start = parseSignedInt64(bounds[0]);
    const auto end = parseSignedInt64(bounds[1]);
    if (!start || !end)
        return std::nullopt;
    // The end is inclusive, so it must stay below the total: 0-199/200 is valid, 0-200/200 is not.
    if (*start < 0 || *start > *end || *end >= *total)
        return std::nullopt;
    return ContentRange{*start, *end, *total};
}

std::optional<QString> normalizedETagDigest(const QString& value)
{
    QString tag = value.trimmed();
    // W/"sha256:..." loses the weak mark here, then its quotes, then the seven characters of
    // "sha256:", which leaves the digest.
    if (tag.toLower().startsWith(QLatin1String("w/")))
        tag.remove(0, 2);
    qsizetype begin = 0;
    qsizetype end = tag.size();
    // Strips all quotes at either end, paired or not; a tag made of quotes alone becomes empty and
    // fails the prefix test.
    while (begin < end && tag.at(begin) == QLatin1Char('"'))
        ++begin;
    while (end > begin && tag.at(end - 1) == QLatin1Char('"'))
        --end;
    tag = tag.mid(begin, end - begin);
    if (!tag.toLower().startsWith(QLatin1String("sha256:")))
        return std::nullopt;
    const QString digest = tag.mid(7);
    if (!isValidSHA256(digest))
        return std::nullopt;
    return normalizedSHA256(digest);
}

} // namespace orvo::TransferProtocol
