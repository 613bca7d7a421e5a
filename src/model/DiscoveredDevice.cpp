/*
 * Derives list identity, transfer eligibility and a readable fingerprint from what a phone
 * advertises. The last two share advertisedDigest, so a digest it refuses blocks authenticated
 * transfer and shows as unavailable.
 */
#include "model/DiscoveredDevice.h"

#include "model/Text.h"

#include <QStringList>

namespace orvo {

namespace {

// The advertised digest lower-cased, when it is 64 hexadecimal digits.
std::optional<QString> advertisedDigest(const std::optional<QString>& digest)
{
    const QString lowered = digest.value_or(QString()).toLower();
    if (!text::isHexDigits(lowered, 64))
        return std::nullopt;
    return lowered;
}

} // namespace

QString DiscoveredDevice::id() const
{
    // The digest goes in as advertised, so a change of its letter case alone gives a new id. The
    // device id and pair path are left out, though operator== compares them.
    return QStringList{serviceType, serviceName, catalogURL.toString(QUrl::FullyEncoded), sessionId.value_or(QString()),
        certificateSHA256.value_or(QString())}
        .join(QLatin1Char('|'));
}

bool DiscoveredDevice::supportsAuthenticatedTransfer() const
{
    if (serviceType != QLatin1String("_orvo-transfer._tcp."))
        return false;
    if (catalogURL.scheme().isEmpty() || catalogURL.scheme().toLower() != QLatin1String("https"))
        return false;
    if (!sessionId || sessionId->isEmpty())
        return false;
    return advertisedDigest(certificateSHA256).has_value();
}

QString DiscoveredDevice::fingerprintDisplay() const
{
    const auto digest = advertisedDigest(certificateSHA256);
    if (!digest)
        return QStringLiteral("Unavailable");
    // Eight groups of four take the first 32 of the 64 digits.
    QStringList groups;
    for (int i = 0; i < 8; ++i)
        groups.append(digest->mid(i * 4, 4).toUpper());
    return groups.join(QLatin1Char(' '));
}

} // namespace orvo
