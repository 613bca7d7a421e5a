#pragma once

#include <QHashFunctions>
#include <QJsonObject>

namespace orvo {

class JsonObjectReader;

// How one clip's media time maps onto the reference camera's time: source
// second s is reference second offsetSeconds + referenceSecondsPerSourceSecond * s.
struct DriftCorrection {
    double offsetSeconds = 0;
    double referenceSecondsPerSourceSecond = 1;
    double driftPPM = 0;
    double maxResidualMs = 0;
    double endpointUncertaintyMs = 0;
    bool retime = false;

    // Offset 0, slope 1, no drift, no residual, not retimed: the reference
    // camera's own correction.
    static DriftCorrection identity() { return DriftCorrection{0, 1, 0, 0, 0, false}; }

    static DriftCorrection fromJson(const JsonObjectReader& reader);
    QJsonObject toJson() const;

    friend bool operator==(const DriftCorrection&, const DriftCorrection&) = default;
};

inline size_t qHash(const DriftCorrection& c, size_t seed = 0)
{
    return qHashMulti(seed, c.offsetSeconds, c.referenceSecondsPerSourceSecond, c.driftPPM, c.maxResidualMs,
        c.endpointUncertaintyMs, c.retime);
}

} // namespace orvo
