/*
 * Converts one exported clip's report entry to and from JSON. The media and correction parts are
 * nested objects, each handled by its own type's fromJson and toJson, so changes to their keys
 * belong there.
 */
#include "export/ExportClipReport.h"

#include "model/JsonReader.h"
#include "model/JsonWriter.h"

namespace orvo {

ExportClipReport ExportClipReport::fromJson(const JsonObjectReader& r)
{
    // The speed is read as stored, not derived from the correction. The export fills it with 100 /
    // slope, so a slope of 1.0005 gives about 99.95.
    return ExportClipReport{
        .cameraId = r.string(QStringLiteral("cameraId")),
        .path = r.string(QStringLiteral("path")),
        .sha256 = r.string(QStringLiteral("sha256")),
        .media = MediaInfo::fromJson(r.child(QStringLiteral("media"))),
        .correction = DriftCorrection::fromJson(r.child(QStringLiteral("correction"))),
        .playbackSpeedPercent = r.number(QStringLiteral("playbackSpeedPercent")),
    };
}

QJsonObject ExportClipReport::toJson() const
{
    return JsonObjectWriter()
        .set(QStringLiteral("cameraId"), cameraId)
        .set(QStringLiteral("path"), path)
        .set(QStringLiteral("sha256"), sha256)
        .set(QStringLiteral("media"), media.toJson())
        .set(QStringLiteral("correction"), correction.toJson())
        .set(QStringLiteral("playbackSpeedPercent"), playbackSpeedPercent)
        .object();
}

} // namespace orvo
