#include "export/Placement.h"

#include "model/DriftExportError.h"

#include <algorithm>
#include <cmath>

namespace orvo {

namespace {
// Rounding slack allowed when checking that the media covers the placement.
constexpr double sourceTolerance = 0.000001;
// A frame position this close to a whole frame is that frame: exact media
// times (301 frames of 1/30 s over a 600 timescale) land a few ulps off the
// whole number in doubles, and a plain floor would drop their last frame.
constexpr double frameTolerance = 0.000001;

double wholeFramesUpTo(double position)
{
    return std::floor(position + frameTolerance);
}

double wholeFramesFrom(double position)
{
    return std::ceil(position - frameTolerance);
}
} // namespace

Placement Placement::snapped(
    double rate, const DriftCorrection& correction, double mediaDuration, const QString& cameraId)
{
    const double o = correction.offsetSeconds;
    const double k = correction.referenceSecondsPerSourceSecond;
    const double startFrame = wholeFramesFrom(rate * std::max(o, 0.0));
    const double endFrame = wholeFramesUpTo(rate * (o + k * mediaDuration));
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
