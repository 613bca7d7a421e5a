#include "live/ORVOPreviewClient.h"

#include "live/ORVOPreviewError.h"

namespace orvo::ORVOPreviewClient {

QString rawValue(Transport transport)
{
    return transport == Transport::persistent ? QStringLiteral("persistent") : QStringLiteral("legacy");
}

std::optional<Transport> transportFromRawValue(const QString& raw)
{
    for (const auto transport : {Transport::persistent, Transport::legacy}) {
        if (rawValue(transport) == raw) {
            return transport;
        }
    }
    return std::nullopt;
}

bool isJPEG(const QByteArray& payload)
{
    return payload.size() >= 4 && quint8(payload[0]) == 0xFF && quint8(payload[1]) == 0xD8
        && quint8(payload[payload.size() - 2]) == 0xFF && quint8(payload[payload.size() - 1]) == 0xD9;
}

QImage decode(const QByteArray&)
{
    return {};
}

std::array<quint8, 2> requestModes(ORVOPreviewProfile profile)
{
    return {persistentMode(profile), legacyMode(profile)};
}

QByteArray fetchJPEG(const QString&, quint16, quint8, std::chrono::milliseconds, int)
{
    throw ORVOPreviewError(ORVOPreviewError::Kind::connectionFailed);
}

Transport receive(
    const QString&, quint16, ORVOPreviewProfile, bool, const ShouldContinue&, const OnFrame&, const Options&)
{
    throw ORVOPreviewError(ORVOPreviewError::Kind::connectionFailed);
}

} // namespace orvo::ORVOPreviewClient
