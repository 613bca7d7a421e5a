/*
 * Maps a project and its nested takes to and from JSON under matching keys.
 */
#include "model/ORVOProject.h"

#include "model/JsonReader.h"
#include "model/JsonWriter.h"

namespace orvo {

ORVOProject ORVOProject::fromJson(const JsonObjectReader& r)
{
    // A violation inside any take throws out of the whole project; no partial record is returned.
    return ORVOProject{
        .id = r.string(QStringLiteral("id")),
        .name = r.string(QStringLiteral("name")),
        .revision = r.optionalInt64(QStringLiteral("revision")),
        .takes = r.list(QStringLiteral("takes"), ORVOTake::fromJson),
    };
}

QJsonObject ORVOProject::toJson() const
{
    return JsonObjectWriter()
        .set(QStringLiteral("id"), id)
        .set(QStringLiteral("name"), name)
        .set(QStringLiteral("revision"), revision)
        .setList(QStringLiteral("takes"), takes)
        .object();
}

} // namespace orvo
