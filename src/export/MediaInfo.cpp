/*
 * Converts an inspection result to and from its JSON object. Both directions must use the same
 * five keys, or a written record would not read back equal.
 */
#include "export/MediaInfo.h"

#include "model/JsonReader.h"
#include "model/JsonWriter.h"

namespace orvo {

MediaInfo MediaInfo::fromJson(const JsonObjectReader& r)
{
    // With no exact fraction here, frame durations for such a record are derived from `fps`.
    return MediaInfo{
        .duration = r.number(QStringLiteral("duration")),
        .width = r.int64(QStringLiteral("width")),
        .height = r.int64(QStringLiteral("height")),
        .fps = r.number(QStringLiteral("fps")),
        .hasAudio = r.flag(QStringLiteral("hasAudio")),
        .exactFrameRate = std::nullopt,
    };
}

QJsonObject MediaInfo::toJson() const
{
    return JsonObjectWriter()
        .set(QStringLiteral("duration"), duration)
        .set(QStringLiteral("width"), width)
        .set(QStringLiteral("height"), height)
        .set(QStringLiteral("fps"), fps)
        .set(QStringLiteral("hasAudio"), hasAudio)
        .object();
}

} // namespace orvo
