/*
 * Maps a take and its clips to and from JSON. Each clip is read by ORVOClip::fromJson under its
 * own path, so an error in the third clip names clips[2]. The first failure ends the whole read.
 */
#include "model/ORVOTake.h"

#include "model/JsonReader.h"
#include "model/JsonWriter.h"

namespace orvo {

ORVOTake ORVOTake::fromJson(const JsonObjectReader& r)
{
    // timelineFPS is required, so the struct's default of "30" never stands in for a missing key;
    // the text is kept as read and not parsed here.
    return ORVOTake{
        .id = r.string(QStringLiteral("id")),
        .projectNameAtCapture = r.optionalString(QStringLiteral("projectNameAtCapture")),
        .projectRevisionAtCapture = r.optionalInt64(QStringLiteral("projectRevisionAtCapture")),
        .createdAt = r.optionalString(QStringLiteral("createdAt")),
        .referenceCameraId = r.optionalString(QStringLiteral("referenceCameraId")),
        .timelineFPS = r.string(QStringLiteral("timelineFPS")),
        .sourceManifestPath = r.optionalString(QStringLiteral("sourceManifestPath")),
        .clips = r.list(QStringLiteral("clips"), ORVOClip::fromJson),
    };
}

QJsonObject ORVOTake::toJson() const
{
    return JsonObjectWriter()
        .set(QStringLiteral("id"), id)
        .set(QStringLiteral("projectNameAtCapture"), projectNameAtCapture)
        .set(QStringLiteral("projectRevisionAtCapture"), projectRevisionAtCapture)
        .set(QStringLiteral("createdAt"), createdAt)
        .set(QStringLiteral("referenceCameraId"), referenceCameraId)
        .set(QStringLiteral("timelineFPS"), timelineFPS)
        .set(QStringLiteral("sourceManifestPath"), sourceManifestPath)
        .setList(QStringLiteral("clips"), clips)
        .object();
}

} // namespace orvo
