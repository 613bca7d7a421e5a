/*
 * Entry point for reading a phone's catalog: decode parses the bytes into a reader, and fromJson
 * walks down through projects, takes and clips. An error thrown at any depth passes through, so
 * the caller gets a whole catalog or none.
 */
#include "model/DeviceCatalog.h"

#include "model/JsonReader.h"

namespace orvo {

DeviceCatalog DeviceCatalog::fromJson(const JsonObjectReader& r)
{
    return DeviceCatalog{
        .schemaVersion = r.int64(QStringLiteral("schemaVersion")),
        .deviceId = r.string(QStringLiteral("deviceId")),
        .deviceName = r.string(QStringLiteral("deviceName")),
        .catalogRevision = r.int64(QStringLiteral("catalogRevision")),
        .generatedAt = r.optionalString(QStringLiteral("generatedAt")),
        .projects = r.list(QStringLiteral("projects"), CatalogProject::fromJson),
        .unassignedTakes = r.optionalList(QStringLiteral("unassignedTakes"), CatalogTake::fromJson),
    };
}

DeviceCatalog DeviceCatalog::decode(const QByteArray& bytes)
{
    return fromJson(JsonObjectReader::parseDocument(bytes));
}

} // namespace orvo
