/*
 * Turns a manifest into bytes and back in two layers. decode parses the bytes into a reader and
 * hands it to fromJson, while encode builds the object with toJson and lets json::encodeDocument
 * write it out. Each clip is read by SourceClip, which in turn leaves its anchors to TimingAnchor.
 */
#include "model/SourceManifest.h"

#include "model/JsonReader.h"
#include "model/JsonWriter.h"

namespace orvo {

SourceManifest SourceManifest::fromJson(const JsonObjectReader& r)
{
    // The version comes from the reader, so the struct's default of 1 plays no part in a decoded
    // manifest.
    return SourceManifest{
        .schemaVersion = r.int64(QStringLiteral("schemaVersion")),
        .projectId = r.string(QStringLiteral("projectId")),
        .projectName = r.optionalString(QStringLiteral("projectName")),
        .projectRevision = r.optionalInt64(QStringLiteral("projectRevision")),
        .projectNameAtCapture = r.optionalString(QStringLiteral("projectNameAtCapture")),
        .projectRevisionAtCapture = r.optionalInt64(QStringLiteral("projectRevisionAtCapture")),
        .takeId = r.string(QStringLiteral("takeId")),
        .referenceCameraId = r.string(QStringLiteral("referenceCameraId")),
        .timelineFPS = r.optionalString(QStringLiteral("timelineFPS")),
        .clips = r.list(QStringLiteral("clips"), SourceClip::fromJson),
    };
}

QJsonObject SourceManifest::toJson() const
{
    return JsonObjectWriter()
        .set(QStringLiteral("schemaVersion"), schemaVersion)
        .set(QStringLiteral("projectId"), projectId)
        .set(QStringLiteral("projectName"), projectName)
        .set(QStringLiteral("projectRevision"), projectRevision)
        .set(QStringLiteral("projectNameAtCapture"), projectNameAtCapture)
        .set(QStringLiteral("projectRevisionAtCapture"), projectRevisionAtCapture)
        .set(QStringLiteral("takeId"), takeId)
        .set(QStringLiteral("referenceCameraId"), referenceCameraId)
        .set(QStringLiteral("timelineFPS"), timelineFPS)
        .setList(QStringLiteral("clips"), clips)
        .object();
}

SourceManifest SourceManifest::decode(const QByteArray& bytes)
{
    // Nothing is caught here, so an exception from parsing or from fromJson reaches the caller.
    return fromJson(JsonObjectReader::parseDocument(bytes));
}

QByteArray SourceManifest::encode() const
{
    return json::encodeDocument(toJson());
}

} // namespace orvo
