/*
 * Maps a clip record to and from JSON, using the same key names in both directions. Reading passes
 * through JsonObjectReader, which throws at the first field that breaks the type rules; writing
 * chains one JsonObjectWriter. Keys without a field here are ignored on reading and so vanish when
 * the clip is written again.
 */
#include "model/ORVOClip.h"

#include "model/JsonReader.h"
#include "model/JsonWriter.h"

namespace orvo {

ORVOClip ORVOClip::fromJson(const JsonObjectReader& r)
{
    // Braced initializers run in the order written, which must match the declaration order in the
    // struct. A clip with both cameraId and sha256 missing is therefore reported for cameraId.
    return ORVOClip{
        .id = r.string(QStringLiteral("id")),
        .cameraId = r.string(QStringLiteral("cameraId")),
        .fileName = r.string(QStringLiteral("fileName")),
        .localPath = r.optionalString(QStringLiteral("localPath")),
        .remoteURL = r.optionalString(QStringLiteral("remoteURL")),
        .sizeBytes = r.optionalInt64(QStringLiteral("sizeBytes")),
        .sha256 = r.string(QStringLiteral("sha256")),
        .anchorMeaning = r.optionalString(QStringLiteral("anchorMeaning")),
        .anchors = r.list(QStringLiteral("anchors"), TimingAnchor::fromJson),
        .mediaKind = r.optionalString(QStringLiteral("mediaKind")),
        .hasVideo = r.optionalFlag(QStringLiteral("hasVideo")),
        .hasAudio = r.optionalFlag(QStringLiteral("hasAudio")),
        .timingSidecarURL = r.optionalString(QStringLiteral("timingSidecarURL")),
        .timingSidecarSHA256 = r.optionalString(QStringLiteral("timingSidecarSHA256")),
        .deviceId = r.optionalString(QStringLiteral("deviceId")),
        .deviceName = r.optionalString(QStringLiteral("deviceName")),
        .originCatalogRevision = r.optionalInt64(QStringLiteral("originCatalogRevision")),
    };
}

QJsonObject ORVOClip::toJson() const
{
    // An empty optional leaves its key out, so a null read from a document is dropped on the next
    // save. The anchors list is required on reading, hence written as [] even when empty.
    return JsonObjectWriter()
        .set(QStringLiteral("id"), id)
        .set(QStringLiteral("cameraId"), cameraId)
        .set(QStringLiteral("fileName"), fileName)
        .set(QStringLiteral("localPath"), localPath)
        .set(QStringLiteral("remoteURL"), remoteURL)
        .set(QStringLiteral("sizeBytes"), sizeBytes)
        .set(QStringLiteral("sha256"), sha256)
        .set(QStringLiteral("anchorMeaning"), anchorMeaning)
        .setList(QStringLiteral("anchors"), anchors)
        .set(QStringLiteral("mediaKind"), mediaKind)
        .set(QStringLiteral("hasVideo"), hasVideo)
        .set(QStringLiteral("hasAudio"), hasAudio)
        .set(QStringLiteral("timingSidecarURL"), timingSidecarURL)
        .set(QStringLiteral("timingSidecarSHA256"), timingSidecarSHA256)
        .set(QStringLiteral("deviceId"), deviceId)
        .set(QStringLiteral("deviceName"), deviceName)
        .set(QStringLiteral("originCatalogRevision"), originCatalogRevision)
        .object();
}

} // namespace orvo
