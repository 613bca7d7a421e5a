/*
 * Converts an alignment report between its struct, a JSON object and document bytes. encode and
 * decode add only the byte step around toJson and fromJson, so the key names live in those two
 * functions. Clip entries are read through ExportClipReport::fromJson.
 */
#include "export/AlignmentReport.h"

#include "model/JsonReader.h"
#include "model/JsonWriter.h"

namespace orvo {

AlignmentReport AlignmentReport::fromJson(const JsonObjectReader& r)
{
    // Every field is set from the reader, so the struct's defaults, such as schemaVersion 1, play
    // no part here.
    return AlignmentReport{
        .schemaVersion = r.int64(QStringLiteral("schemaVersion")),
        .projectId = r.string(QStringLiteral("projectId")),
        .takeId = r.string(QStringLiteral("takeId")),
        .referenceCameraId = r.string(QStringLiteral("referenceCameraId")),
        .originalsModified = r.flag(QStringLiteral("originalsModified")),
        .resolveImportVerified = r.flag(QStringLiteral("resolveImportVerified")),
        .clips = r.list(QStringLiteral("clips"), ExportClipReport::fromJson),
    };
}

QJsonObject AlignmentReport::toJson() const
{
    // Keep these keys identical to the ones fromJson reads, or a written report no longer reads
    // back.
    return JsonObjectWriter()
        .set(QStringLiteral("schemaVersion"), schemaVersion)
        .set(QStringLiteral("projectId"), projectId)
        .set(QStringLiteral("takeId"), takeId)
        .set(QStringLiteral("referenceCameraId"), referenceCameraId)
        .set(QStringLiteral("originalsModified"), originalsModified)
        .set(QStringLiteral("resolveImportVerified"), resolveImportVerified)
        .setList(QStringLiteral("clips"), clips)
        .object();
}

AlignmentReport AlignmentReport::decode(const QByteArray& bytes)
{
    return fromJson(JsonObjectReader::parseDocument(bytes));
}

QByteArray AlignmentReport::encode() const
{
    return json::encodeDocument(toJson());
}

} // namespace orvo
