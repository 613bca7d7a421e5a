/*
 * Maps the four numbers of an anchor to and from their snake-case keys, which both functions must
 * spell alike. A decoded anchor takes all four from the reader, so the struct's zero defaults
 * apply only to anchors built in code.
 */
#include "model/TimingAnchor.h"

#include "model/JsonReader.h"
#include "model/JsonWriter.h"

namespace orvo {

TimingAnchor TimingAnchor::fromJson(const JsonObjectReader& r)
{
    return TimingAnchor{
        .sourceSeconds = r.number(QStringLiteral("source_seconds")),
        .referenceSeconds = r.number(QStringLiteral("reference_seconds")),
        .confidence = r.number(QStringLiteral("confidence")),
        .uncertaintyMs = r.number(QStringLiteral("uncertainty_ms")),
    };
}

QJsonObject TimingAnchor::toJson() const
{
    return JsonObjectWriter()
        .set(QStringLiteral("source_seconds"), sourceSeconds)
        .set(QStringLiteral("reference_seconds"), referenceSeconds)
        .set(QStringLiteral("confidence"), confidence)
        .set(QStringLiteral("uncertainty_ms"), uncertaintyMs)
        .object();
}

} // namespace orvo
