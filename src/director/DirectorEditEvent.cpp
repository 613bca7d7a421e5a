/*
 * Writes one log entry as a JSON object, with enums stored as their raw text.
 */
#include "director/DirectorEditEvent.h"

#include "model/JsonWriter.h"

namespace orvo {

QJsonObject DirectorEditEvent::toJson() const
{
    JsonObjectWriter writer;
    // Qt prints UUIDs in lower case, so the id is upper-cased explicitly.
    writer.set(QStringLiteral("id"), id.toString(QUuid::WithoutBraces).toUpper())
        .set(QStringLiteral("kind"), rawValue(kind))
        .set(QStringLiteral("elapsedSeconds"), elapsedSeconds)
        .set(QStringLiteral("fromCameraID"), fromCameraID)
        .set(QStringLiteral("toCameraID"), toCameraID)
        .set(QStringLiteral("durationSeconds"), durationSeconds)
        .set(QStringLiteral("label"), label);
    // The optional must hold a value before it is dereferenced for its text.
    if (transition)
        writer.set(QStringLiteral("transition"), rawValue(*transition));
    return writer.object();
}

} // namespace orvo
