/*
 * Turns a resolved service into a device description. The TXT strings are first decoded into a
 * map, from which single values are looked up as text; these pick the scheme and paths, with
 * defaults where a value is unusable, and the scheme, host, port and catalog path are then checked
 * while the URL is built. A failed host, port or URL check gives no device at all. The functions
 * share no state.
 */
#include "transfer/DiscoveryRules.h"

#include <QStringDecoder>

namespace orvo::discovery {

namespace {

bool isAsciiLetter(QChar c)
{
    return (c >= QLatin1Char('a') && c <= QLatin1Char('z')) || (c >= QLatin1Char('A') && c <= QLatin1Char('Z'));
}

// scheme = ALPHA *( ALPHA / DIGIT / "+" / "-" / "." )
bool isUriScheme(const QString& scheme)
{
    if (scheme.isEmpty() || !isAsciiLetter(scheme.front()))
        return false;
    for (const QChar c : scheme) {
        const bool digit = c >= QLatin1Char('0') && c <= QLatin1Char('9');
        if (!isAsciiLetter(c) && !digit && c != QLatin1Char('+') && c != QLatin1Char('-') && c != QLatin1Char('.'))
            return false;
    }
    return true;
}

// A TXT value that is usable text; nothing when absent or not UTF-8.
std::optional<QString> lookUpText(const QHash<QString, QByteArray>& txt, QLatin1String key)
{
    const auto found = txt.constFind(QString(key));
    if (found == txt.constEnd())
        return std::nullopt;
    return txtText(found.value());
}

// The rule of "catalog" and "pair": a non-empty value is the path, with "/"
// put in front when missing.
QString pathFrom(const std::optional<QString>& value, QLatin1String fallback)
{
    // Absent, undecodable and empty values share the fallback; "v1/list" becomes "/v1/list".
    if (!value || value->isEmpty())
        return QString(fallback);
    if (value->startsWith(QLatin1Char('/')))
        return *value;
    return QLatin1Char('/') + *value;
}

bool isForegroundFlag(const std::optional<QString>& value)
{
    if (!value)
        return false;
    return *value == QLatin1String("1") || value->compare(QLatin1String("true"), Qt::CaseInsensitive) == 0;
}

} // namespace

QString serviceKey(const QString& type, const QString& name, const QString& domain)
{
    return type + QLatin1Char('|') + name + QLatin1Char('|') + domain;
}

QHash<QString, QByteArray> decodeTxtRecord(const QList<QByteArray>& strings)
{
    QHash<QString, QByteArray> entries;
    for (const QByteArray& string : strings) {
        const qsizetype equals = string.indexOf('=');
        // An empty string has no "=", so its index is -1 and it needs its own test to keep an
        // empty key out of the map.
        if (string.isEmpty() || equals == 0)
            continue;
        const QByteArray keyBytes = equals < 0 ? string : string.left(equals);
        const std::optional<QString> key = txtText(keyBytes);
        // Testing before the insert makes the first string of a key win, since QHash::insert would
        // overwrite it.
        if (!key || entries.contains(*key))
            continue;
        // Only the first "=" separates: "a=b=c" gives key "a" and value "b=c".
        entries.insert(*key, equals < 0 ? QByteArray() : string.mid(equals + 1));
    }
    return entries;
}

std::optional<QString> txtText(const QByteArray& value)
{
    // Stateless makes a sequence cut off at the end an error instead of holding it for a next
    // call.
    QStringDecoder decoder(
        QStringDecoder::Utf8, QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom);
    // Decoding runs on the conversion to QString, so hasError() means something only after this
    // line.
    QString text = decoder.decode(value);
    if (decoder.hasError())
        return std::nullopt;
    return text;
}

std::optional<QUrl> catalogURL(const QString& scheme, const QString& host, int port, const QString& path)
{
    if (!isUriScheme(scheme) || host.isEmpty() || port < 1 || port > 65535)
        return std::nullopt;
    QUrl url;
    url.setScheme(scheme);
    // QUrl clears a host it cannot accept instead of failing.
    url.setHost(host, QUrl::StrictMode);
    if (url.host().isEmpty())
        return std::nullopt;
    url.setPort(port);
    // In decoded mode "?" and "%" are plain path characters: "/a?b" is stored as "/a%3Fb" and
    // starts no query.
    url.setPath(path, QUrl::DecodedMode);
    // With a host set, a path without a leading "/" makes the URL invalid; pathFrom supplies that
    // slash.
    if (!url.isValid() || url.scheme().isEmpty())
        return std::nullopt;
    return url;
}

std::optional<DiscoveredDevice> deviceFromResolution(
    const QString& name, const QString& type, const DnsSdResolution& resolution)
{
    if (!resolution.hostName)
        return std::nullopt;
    QString host = *resolution.hostName;
    // "phone.local." becomes "phone.local"; a lone "." becomes empty, which catalogURL rejects.
    if (host.endsWith(QLatin1Char('.')))
        host.chop(1);
    if (resolution.port < 1)
        return std::nullopt;

    const QHash<QString, QByteArray> txt
        = resolution.txtRecord ? decodeTxtRecord(*resolution.txtRecord) : QHash<QString, QByteArray>();

    // The comparison is exact, including the trailing dot of the type.
    QString scheme = type == transferServiceType ? QStringLiteral("https") : QStringLiteral("http");
    // An empty value keeps the default, but a malformed one such as "1x" replaces it and then
    // fails in catalogURL, so no device results.
    if (const auto value = lookUpText(txt, QLatin1String("scheme")); value && !value->isEmpty())
        scheme = *value;

    const QString catalogPath = pathFrom(lookUpText(txt, QLatin1String("catalog")), defaultCatalogPath);
    const std::optional<QUrl> url = catalogURL(scheme, host, resolution.port, catalogPath);
    if (!url)
        return std::nullopt;

    DiscoveredDevice device;
    device.serviceName = name;
    device.catalogURL = *url;
    device.serviceType = type;
    device.deviceId = lookUpText(txt, QLatin1String("deviceId"));
    device.sessionId = lookUpText(txt, QLatin1String("sessionId"));
    device.certificateSHA256 = lookUpText(txt, QLatin1String("fp"));
    device.pairPath = pathFrom(lookUpText(txt, QLatin1String("pair")), defaultPairingPath);
    device.foregroundOnly = isForegroundFlag(lookUpText(txt, QLatin1String("foreground")));
    return device;
}

} // namespace orvo::discovery
