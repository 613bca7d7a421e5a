/*
 * Words the status texts about a camera and its preview link; the functions keep no state and work
 * from what is passed in. The camera texts first settle whether there is a camera and whether it
 * is online at `now`, and only then read what it advertises, so old link data of an offline camera
 * is not shown. transportStatus() instead reports the transport recorded for a preview id in the
 * tables it is given.
 */
#include "director/CameraDeskStatus.h"

#include "director/DirectorFormat.h"

#include <QStringList>

namespace orvo::director {

namespace {

const QString bullet = QStringLiteral(" \u2022 ");

// A null camera counts as offline, so callers may dereference it after a true result.
bool isOnline(const LiveCamera* camera, const QDateTime& now)
{
    return camera && camera->isOnline(now);
}

} // namespace

// Upper-cases the first character of the text and of what follows whitespace, and lower-cases the
// rest: "LOW power" becomes "Low Power". Only whitespace separates words, so "wi-fi" becomes
// "Wi-fi".
QString capitalised(const QString& text)
{
    QString result;
    result.reserve(text.size());
    bool wordStart = true;
    qsizetype i = 0;
    while (i < text.size()) {
        // One code point at a time, so that a character outside the basic
        // plane keeps its surrogate pair and "ß" may become "SS".
        const qsizetype length = text.at(i).isHighSurrogate() && i + 1 < text.size() ? 2 : 1;
        const QString character = text.mid(i, length);
        const bool space = length == 1 && text.at(i).isSpace();
        if (space)
            result += character;
        else
            result += wordStart ? character.toUpper() : character.toLower();
        wordStart = space;
        i += length;
    }
    return result;
}

QString selectedLinkStatus(const LiveCamera* selected, const QDateTime& now)
{
    if (!selected)
        return QStringLiteral("No camera");
    if (!selected->isOnline(now))
        return QStringLiteral("Offline");
    const PreviewCapabilities& capabilities = selected->previewCapabilities;
    // The capability figures win, but only when both are present: 5 GHz and 80 Mbps read "5.0 GHz
    // • 80 Mbps". With one missing, the advertised transport below decides.
    if (capabilities.wifiBandGHz && capabilities.usableMbps)
        return format("%.1f GHz \u2022 %.0f Mbps", *capabilities.wifiBandGHz, *capabilities.usableMbps);
    const PreviewTransportStatus& transport = selected->previewTransport;
    if (transport.isAdvertised()) {
        const QString band = transport.band ? capitalised(*transport.band) : QStringLiteral("Band unknown");
        return band
            + (transport.capacityMeasured ? QStringLiteral(" \u2022 measured") : QStringLiteral(" \u2022 unmeasured"));
    }
    return QStringLiteral("Not advertised");
}

QString advertisedTransportStatus(const LiveCamera* selected, const QDateTime& now)
{
    if (!isOnline(selected, now))
        return QStringLiteral("Offline");
    const PreviewTransportStatus& transport = selected->previewTransport;
    if (!transport.isAdvertised())
        return QStringLiteral("Not advertised");
    // The codec is always the first part, with a fallback text; policy and frame rates are added
    // only when present.
    QStringList parts{transport.codec.value_or(QStringLiteral("Unknown codec"))};
    if (transport.policy)
        parts << transport.policy->toUpper();
    // Both targets are needed: 15 and 30 read "15/30 fps".
    if (transport.wallTargetFPS && transport.selectedTargetFPS)
        parts << QString::number(*transport.wallTargetFPS) + QLatin1Char('/')
                + QString::number(*transport.selectedTargetFPS) + QStringLiteral(" fps");
    return parts.join(bullet);
}

QString previewHealthStatus(const LiveCamera* selected, const QDateTime& now)
{
    if (!isOnline(selected, now))
        return QStringLiteral("Offline");
    const PreviewTransportStatus& transport = selected->previewTransport;
    if (!transport.isAdvertised())
        return QStringLiteral("Not advertised");
    QStringList parts;
    if (transport.thermalLevel)
        parts << capitalised(*transport.thermalLevel);
    // Zero limited clients is left out, while a reported zero of pending jobs below appears as "0
    // pending".
    if (transport.deliveryLimitedClients && *transport.deliveryLimitedClients >= 1)
        parts << QString::number(*transport.deliveryLimitedClients) + QStringLiteral(" limited");
    if (transport.pendingEncodeJobs)
        parts << QString::number(*transport.pendingEncodeJobs) + QStringLiteral(" pending");
    // "Normal" means that no part was added, not that a healthy state was reported.
    return parts.isEmpty() ? QStringLiteral("Normal") : parts.join(bullet);
}

QString h264Status(const LiveCamera* selected, const QDateTime& now)
{
    // Kept apart from the offline case, which isOnline() would merge with it.
    if (!selected)
        return QStringLiteral("No camera");
    if (!selected->isOnline(now))
        return QStringLiteral("Offline");
    if (selected->previewCapabilities.advertisesH264())
        return QStringLiteral("Advertised \u2022 inactive");
    return QStringLiteral("Not advertised");
}

QString fullStream4KStatus(const LiveCamera* selected, const QDateTime& now)
{
    if (!isOnline(selected, now))
        return QStringLiteral("Offline");
    // Three answers: no value means the camera did not say, which differs from an explicit false.
    const std::optional<bool> fullStream = selected->previewTransport.fullStream4K;
    if (!fullStream)
        return QStringLiteral("Not advertised");
    return *fullStream ? QStringLiteral("Advertised \u2022 inactive")
                       : QStringLiteral("No \u2022 separate future path");
}

QString transportStatus(ORVOPreviewProfile profile, const std::optional<QString>& previewID,
    const QHash<QString, ORVOPreviewClient::Transport>& wallTransports,
    const QHash<QString, ORVOPreviewClient::Transport>& selectedTransports)
{
    if (!previewID)
        return QStringLiteral("No camera");
    // A profile other than wall is looked up in the selected table.
    const QHash<QString, ORVOPreviewClient::Transport>& transports
        = profile == ORVOPreviewProfile::wall ? wallTransports : selectedTransports;
    const auto entry = transports.constFind(*previewID);
    // No entry is read as a negotiation still running.
    if (entry == transports.constEnd())
        return QStringLiteral("Negotiating\u2026");
    const bool persistent = *entry == ORVOPreviewClient::Transport::persistent;
    const int mode = persistent ? persistentMode(profile) : legacyMode(profile);
    return QStringLiteral("JPEG mode ") + QString::number(mode)
        + (persistent ? QStringLiteral(" \u2022 persistent") : QStringLiteral(" \u2022 fallback"));
}

ORVOPreviewNetworkPolicy storedPolicy(const QString& previewNetworkPolicyRaw)
{
    // A raw value that names no policy falls back to automatic.
    return previewNetworkPolicyFromRawValue(previewNetworkPolicyRaw).value_or(ORVOPreviewNetworkPolicy::automatic);
}

} // namespace orvo::director
