/*
 * Converts the library between its records and the bytes of a document; projects, takes and clips
 * are read and written in turn by their own functions.
 */
#include "model/ORVOLibrary.h"

#include "model/JsonReader.h"
#include "model/JsonWriter.h"

namespace orvo {

ORVOLibrary ORVOLibrary::fromJson(const JsonObjectReader& r)
{
    return ORVOLibrary{.projects = r.list(QStringLiteral("projects"), ORVOProject::fromJson)};
}

QJsonObject ORVOLibrary::toJson() const
{
    return JsonObjectWriter().setList(QStringLiteral("projects"), projects).object();
}

ORVOLibrary ORVOLibrary::decode(const QByteArray& bytes)
{
    return fromJson(JsonObjectReader::parseDocument(bytes));
}

QByteArray ORVOLibrary::encode() const
{
    // Indented form, unlike the compact pairing messages.
    return json::encodeDocument(toJson());
}

} // namespace orvo
