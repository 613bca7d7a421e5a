/*
 * Builds a complete camera record from one status payload that may hold only some of the keys. For
 * each field the payload's value wins, then the previous record's, then a default. The record is
 * made new and returned by value, so the previous one stays untouched and the caller decides where
 * the result goes.
 */
#include "live/CameraStatusIngest.h"

#include "live/LiveJsonReaders.h"
#include "live/PreviewObjectDecoding.h"

namespace orvo {

namespace {

const QString emDash = QString(QChar(0x2014));
constexpr double silentLevelDB = -60.0;

// `previous` is null for a camera without a record. All arguments must agree on one T, which is
// why callers write qint64(0) or QString() rather than a bare literal.
template <typename T>
T pick(const std::optional<T>& value, const LiveCamera* previous, T LiveCamera::*field, T fallback)
{
    if (value)
        return *value;
    return previous ? previous->*field : fallback;
}

// For fields without a default: an empty result means no payload has given a value yet. A battery
// of 80 stays 80 through later payloads without the key, and no payload can set it back to empty.
template <typename T>
std::optional<T> pickOptional(
    const std::optional<T>& value, const LiveCamera* previous, std::optional<T> LiveCamera::*field)
{
    if (value)
        return value;
    return previous ? previous->*field : std::nullopt;
}

} // namespace

QString payloadCameraID(const QString& sender, const QJsonObject& payload)
{
    return stringValue(payload.value(QLatin1String("id"))).value_or(sender);
}

// Since absent keys fall back to `previous`, it must be the record of the same camera, or another
// camera's values would show under this id.
LiveCamera mergedCameraStatus(const LiveCamera* previous, const QString& sender, const QString& host,
    const QJsonObject& payload, const QDateTime& now)
{
    const auto string = [&](const char* key) { return stringValue(payload.value(QLatin1String(key))); };
    const auto integer = [&](const char* key) { return lenientInteger(payload.value(QLatin1String(key))); };
    const auto number = [&](const char* key) { return lenientDouble(payload.value(QLatin1String(key))); };

    const QString id = payloadCameraID(sender, payload);
    LiveCamera camera;
    camera.id = id;
    // A camera that has not sent a name is listed under its id, so it still has text to show and
    // sort by.
    camera.name = pick(string("name"), previous, &LiveCamera::name, id);
    camera.role = pick(string("role"), previous, &LiveCamera::role, QStringLiteral("CAMERA"));
    camera.host = host;
    camera.recording
        = pick(strictBoolean(payload.value(QLatin1String("recording"))), previous, &LiveCamera::recording, false);
    camera.recordingSinceMs = pick(integer("recordingSinceMs"), previous, &LiveCamera::recordingSinceMs, qint64(0));
    camera.takeId = pick(string("takeId"), previous, &LiveCamera::takeId, QString());
    camera.battery = pickOptional(integer("battery"), previous, &LiveCamera::battery);
    camera.freeGB = pickOptional(number("freeGb"), previous, &LiveCamera::freeGB);
    camera.leftDB = pick(number("leftDb"), previous, &LiveCamera::leftDB, silentLevelDB);
    camera.rightDB = pick(number("rightDb"), previous, &LiveCamera::rightDB, silentLevelDB);
    camera.channels = pick(integer("channels"), previous, &LiveCamera::channels, qint64(0));
    camera.quality = pick(string("quality"), previous, &LiveCamera::quality, emDash);
    camera.aspect = pick(string("aspect"), previous, &LiveCamera::aspect, emDash);
    camera.previewRotation = pick(integer("previewRotation"), previous, &LiveCamera::previewRotation, qint64(0));
    camera.lastSeen = now;
    // Both preview objects are taken whole: a decoded one replaces the previous object and is not
    // merged with it field by field.
    camera.previewCapabilities = pick(decodePreviewCapabilities(payload.value(QLatin1String("previewCapabilities"))),
        previous, &LiveCamera::previewCapabilities, PreviewCapabilities{});
    camera.previewTransport = pick(decodePreviewTransport(payload.value(QLatin1String("previewTransport"))), previous,
        &LiveCamera::previewTransport, PreviewTransportStatus{});
    return camera;
}

} // namespace orvo
