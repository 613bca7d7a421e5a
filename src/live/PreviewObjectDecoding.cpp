/*
 * Reads a camera's preview capabilities and its preview transport report from loosely typed JSON.
 * Each decoder first checks that the object is usable at all and otherwise gives no value; after
 * that, a missing or malformed member does not fail the whole object. The set helpers are all or
 * nothing, so a partly readable list is never passed on as if it were complete.
 */
#include "live/PreviewObjectDecoding.h"

#include "live/LiveJsonReaders.h"

#include <QJsonArray>
#include <QJsonObject>

namespace orvo {

namespace {

// An array of strings, lower-cased; anything else gives the empty set.
QSet<QString> strings(const QJsonObject& object, QLatin1String key)
{
    // A missing key reads as an undefined value, which is not an array and so gives the empty set
    // too.
    const QJsonValue value = object.value(key);
    if (!value.isArray())
        return {};
    QSet<QString> result;
    for (const QJsonValue element : value.toArray()) {
        // One wrong element discards what was gathered: "JPEG" followed by 5 gives the empty set,
        // not "jpeg" alone.
        if (!element.isString())
            return {};
        result.insert(element.toString().toLower());
    }
    return result;
}

// An array of numbers or booleans, each read leniently; anything else gives
// the empty set.
QSet<qint64> integers(const QJsonObject& object, QLatin1String key)
{
    const QJsonValue value = object.value(key);
    if (!value.isArray())
        return {};
    QSet<qint64> result;
    for (const QJsonValue element : value.toArray()) {
        // As in strings, one unreadable element empties the result; repeated numbers collapse into
        // one.
        const std::optional<qint64> number = lenientInteger(element);
        if (!number)
            return {};
        result.insert(*number);
    }
    return result;
}

} // namespace

std::optional<PreviewCapabilities> decodePreviewCapabilities(const QJsonValue& value)
{
    if (!value.isObject())
        return std::nullopt;
    const QJsonObject object = value.toObject();
    // An empty optional does not equal 1, so a missing or unreadable "v" is refused just like
    // another version.
    if (lenientInteger(object.value(QLatin1String("v"))) != 1)
        return std::nullopt;
    PreviewCapabilities capabilities;
    capabilities.version = 1;
    capabilities.transports = strings(object, QLatin1String("transports"));
    capabilities.codecs = strings(object, QLatin1String("codecs"));
    capabilities.requestModes = integers(object, QLatin1String("requestModes"));
    capabilities.persistentModes = integers(object, QLatin1String("persistentModes"));
    const QJsonValue link = object.value(QLatin1String("link"));
    // Without a link object neither value is assigned. The automatic network policy needs both of
    // them to choose 5 GHz.
    if (link.isObject()) {
        capabilities.wifiBandGHz = lenientDouble(link.toObject().value(QLatin1String("bandGHz")));
        capabilities.usableMbps = lenientDouble(link.toObject().value(QLatin1String("usableMbps")));
    }
    return capabilities;
}

std::optional<PreviewTransportStatus> decodePreviewTransport(const QJsonValue& value)
{
    if (!value.isObject())
        return std::nullopt;
    const QJsonObject object = value.toObject();
    PreviewTransportStatus status;
    status.modes = integers(object, QLatin1String("modes"));
    status.codec = stringValue(object.value(QLatin1String("codec")));
    status.policy = stringValue(object.value(QLatin1String("policy")));
    // A malformed "modes" counts as no modes, because integers returns the empty set for it. The
    // members below are not part of this test, so a report holding only "connections" is dropped.
    if (!status.codec && !status.policy && status.modes.isEmpty())
        return std::nullopt;
    status.wallTargetFPS = lenientInteger(object.value(QLatin1String("wallTargetFps")));
    status.selectedTargetFPS = lenientInteger(object.value(QLatin1String("selectedTargetFps")));
    status.thermalLevel = stringValue(object.value(QLatin1String("thermalLevel")));
    status.connections = lenientInteger(object.value(QLatin1String("connections")));
    status.deliveryLimitedClients = lenientInteger(object.value(QLatin1String("deliveryLimitedClients")));
    status.pendingEncodeJobs = lenientInteger(object.value(QLatin1String("pendingEncodeJobs")));
    const QJsonValue counters = object.value(QLatin1String("encodeCounters"));
    if (counters.isObject()) {
        const QJsonObject members = counters.toObject();
        for (auto it = members.constBegin(); it != members.constEnd(); ++it) {
            // Each counter is kept as one text, for example key "sent" with 12 becomes "sent=12".
            // An unreadable count is skipped and the others stay.
            if (const std::optional<qint64> count = lenientInteger(it.value()))
                status.encodeCounters.insert(it.key() + QLatin1Char('=') + QString::number(*count));
        }
    }
    status.band = stringValue(object.value(QLatin1String("band")));
    // Comparing with true turns an absent or non-boolean value into false, while fullStream4K
    // below can still tell false from no value.
    status.capacityMeasured = strictBoolean(object.value(QLatin1String("capacityMeasured"))) == true;
    status.fullStream4K = strictBoolean(object.value(QLatin1String("fullStream4K")));
    return status;
}

} // namespace orvo
