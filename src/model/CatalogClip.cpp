/*
 * Turns one JSON object of a catalog into a clip, field by field. A required field that is
 * missing, null or of the wrong type throws, so no half-read clip is returned.
 */
#include "model/CatalogClip.h"

#include "model/JsonReader.h"

namespace orvo {

CatalogClip CatalogClip::fromJson(const JsonObjectReader& r)
{
    // Initialisers run in the order written, so the first bad field in this order is the one
    // reported. The optional text fields stay empty when missing or null.
    return CatalogClip{
        .clipId = r.string(QStringLiteral("clipId")),
        .cameraId = r.string(QStringLiteral("cameraId")),
        .fileName = r.string(QStringLiteral("fileName")),
        .sizeBytes = r.int64(QStringLiteral("sizeBytes")),
        .sha256 = r.string(QStringLiteral("sha256")),
        .downloadURL = r.string(QStringLiteral("downloadURL")),
        .finalized = r.flag(QStringLiteral("finalized")),
        .mediaKind = r.string(QStringLiteral("mediaKind")),
        .hasVideo = r.flag(QStringLiteral("hasVideo")),
        .hasAudio = r.flag(QStringLiteral("hasAudio")),
        .timingSidecarURL = r.optionalString(QStringLiteral("timingSidecarURL")),
        .timingSidecarSHA256 = r.optionalString(QStringLiteral("timingSidecarSHA256")),
        .anchorMeaning = r.optionalString(QStringLiteral("anchorMeaning")),
        .anchors = r.optionalList(QStringLiteral("anchors"), TimingAnchor::fromJson),
    };
}

} // namespace orvo
