/*
 * Reads one project from JSON and passes its takes on to CatalogTake::fromJson; a failing field
 * throws and abandons the project.
 */
#include "model/CatalogProject.h"

#include "model/JsonReader.h"

namespace orvo {

CatalogProject CatalogProject::fromJson(const JsonObjectReader& r)
{
    return CatalogProject{
        .projectId = r.string(QStringLiteral("projectId")),
        .name = r.string(QStringLiteral("name")),
        .revision = r.int64(QStringLiteral("revision")),
        .takes = r.list(QStringLiteral("takes"), CatalogTake::fromJson),
    };
}

} // namespace orvo
