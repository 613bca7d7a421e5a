/*
 * Reads one take from JSON and hands its clips to CatalogClip::fromJson. Only the take id and the
 * clip list are required; the other fields may be missing or null, but a value of the wrong type
 * still throws.
 */
#include "model/CatalogTake.h"

#include "model/JsonReader.h"

namespace orvo {

CatalogTake CatalogTake::fromJson(const JsonObjectReader& r)
{
    return CatalogTake{
        .takeId = r.string(QStringLiteral("takeId")),
        .projectId = r.optionalString(QStringLiteral("projectId")),
        .projectNameAtCapture = r.optionalString(QStringLiteral("projectNameAtCapture")),
        .projectRevisionAtCapture = r.optionalInt64(QStringLiteral("projectRevisionAtCapture")),
        .createdAt = r.optionalString(QStringLiteral("createdAt")),
        .referenceCameraId = r.optionalString(QStringLiteral("referenceCameraId")),
        .timelineFPS = r.optionalString(QStringLiteral("timelineFPS")),
        .clips = r.list(QStringLiteral("clips"), CatalogClip::fromJson),
    };
}

} // namespace orvo
