/*
 * Converts one clip's time mapping to and from a JSON object. Numbers pass through as stored, in
 * the units their key names give; nothing is recomputed in either direction.
 */
#include "export/DriftCorrection.h"

#include "model/JsonReader.h"
#include "model/JsonWriter.h"

namespace orvo {

DriftCorrection DriftCorrection::fromJson(const JsonObjectReader& r)
{
    // driftPPM is read rather than derived from the slope. fit sets it to (slope - 1) * 1000000,
    // so a slope of 1.0002 goes with about 200.
    return DriftCorrection{
        .offsetSeconds = r.number(QStringLiteral("offsetSeconds")),
        .referenceSecondsPerSourceSecond = r.number(QStringLiteral("referenceSecondsPerSourceSecond")),
        .driftPPM = r.number(QStringLiteral("driftPPM")),
        .maxResidualMs = r.number(QStringLiteral("maxResidualMs")),
        .endpointUncertaintyMs = r.number(QStringLiteral("endpointUncertaintyMs")),
        .retime = r.flag(QStringLiteral("retime")),
    };
}

QJsonObject DriftCorrection::toJson() const
{
    return JsonObjectWriter()
        .set(QStringLiteral("offsetSeconds"), offsetSeconds)
        .set(QStringLiteral("referenceSecondsPerSourceSecond"), referenceSecondsPerSourceSecond)
        .set(QStringLiteral("driftPPM"), driftPPM)
        .set(QStringLiteral("maxResidualMs"), maxResidualMs)
        .set(QStringLiteral("endpointUncertaintyMs"), endpointUncertaintyMs)
        .set(QStringLiteral("retime"), retime)
        .object();
}

} // namespace orvo
