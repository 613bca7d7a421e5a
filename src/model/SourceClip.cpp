/*
 * Converts one clip record between its struct and a JSON object, reading through JsonObjectReader
 * and writing through JsonObjectWriter. Both directions spell out the same twelve keys by hand, so
 * a new field has to be added to each of them or it is lost on a round trip. SourceManifest passes
 * fromJson as the element reader for its clips.
 */
#include "model/SourceClip.h"

#include "model/JsonReader.h"
#include "model/JsonWriter.h"

namespace orvo {

SourceClip SourceClip::fromJson(const JsonObjectReader& r)
{
    // Designated initializers have to follow the order in which the struct declares its members,
    // so moving a member in the header means moving its line here too.
    return SourceClip{
        .clipId = r.optionalString(QStringLiteral("clipId")),
        .cameraId = r.string(QStringLiteral("cameraId")),
        .takeId = r.string(QStringLiteral("takeId")),
        .path = r.string(QStringLiteral("path")),
        .sha256 = r.string(QStringLiteral("sha256")),
        .anchorMeaning = r.optionalString(QStringLiteral("anchorMeaning")),
        .anchors = r.optionalList(QStringLiteral("anchors"), TimingAnchor::fromJson),
        .mediaKind = r.optionalString(QStringLiteral("mediaKind")),
        .timingSidecarPath = r.optionalString(QStringLiteral("timingSidecarPath")),
        .timingSidecarSHA256 = r.optionalString(QStringLiteral("timingSidecarSHA256")),
        .deviceId = r.optionalString(QStringLiteral("deviceId")),
        .deviceName = r.optionalString(QStringLiteral("deviceName")),
    };
}

QJsonObject SourceClip::toJson() const
{
    return JsonObjectWriter()
        .set(QStringLiteral("clipId"), clipId)
        .set(QStringLiteral("cameraId"), cameraId)
        .set(QStringLiteral("takeId"), takeId)
        .set(QStringLiteral("path"), path)
        .set(QStringLiteral("sha256"), sha256)
        .set(QStringLiteral("anchorMeaning"), anchorMeaning)
        .setList(QStringLiteral("anchors"), anchors)
        .set(QStringLiteral("mediaKind"), mediaKind)
        .set(QStringLiteral("timingSidecarPath"), timingSidecarPath)
        .set(QStringLiteral("timingSidecarSHA256"), timingSidecarSHA256)
        .set(QStringLiteral("deviceId"), deviceId)
        .set(QStringLiteral("deviceName"), deviceName)
        .object();
}

} // namespace orvo
