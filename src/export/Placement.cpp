#include "export/Placement.h"

#include "model/DriftExportError.h"

#include <algorithm>
#include <cmath>

namespace orvo {

namespace {
// Rounding slack allowed when checking that the media covers the placement.
constexpr double sourceTolerance = 0.000001;
} // namespace

Placement Placement::snapped(
    double rate, const DriftCorrection& correction, double mediaDuration, const QString& cameraId)
{
    const double o = correction.offsetSeconds;
    const double k = correction.referenceSecondsPerSourceSecond;
    const double startFrame = std::ceil(rate * std::max(o, 0.0));
    const double endFrame = std::floor(rate * (o + k * mediaDuration));
    // Written as the conditions that must hold, so that a NaN fails them.
    if (!(startFrame < endFrame))
        throw DriftExportError::invalid(QStringLiteral("No usable media remains for ") + cameraId + QLatin1Char('.'));

    Placement placement;
    placement.start = startFrame / rate;
    placement.duration = (endFrame - startFrame) / rate;
    placement.sourceStart = (placement.start - o) / k;
    placement.sourceEnd = placement.duration / k + placement.sourceStart;
    if (!(placement.sourceStart >= -sourceTolerance && placement.sourceEnd <= mediaDuration + sourceTolerance))
        throw DriftExportError::invalid(QStringLiteral("Retiming would read outside ") + cameraId + QLatin1Char('.'));
    placement.sourceStart = std::max(placement.sourceStart, 0.0);
    placement.sourceEnd = std::min(placement.sourceEnd, mediaDuration);
    return placement;
}

} // namespace orvo
