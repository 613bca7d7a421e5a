/*
 * Turns the raw facts of a probe into a MediaInfo, or throws at the first fact that fails.
 * mediaInfo reads the file and hands the facts to checkedMediaInfo, which tests truncation,
 * duration, track counts, size and rate in that order, so a file with several faults reports the
 * earliest.
 */
#include "export/MediaInspection.h"

#include "export/DriftEngine.h"

#include <QFileInfo>

#include <cmath>

namespace orvo::DriftEngine {

namespace {

// |value| truncated toward zero, when an int64 can hold it.
std::optional<qint64> pixelCount(double value)
{
    const double magnitude = std::trunc(std::fabs(value));
    if (!(magnitude < 9223372036854775808.0)) // 2^63; false for NaN too
        return std::nullopt;
    return qint64(magnitude);
}

} // namespace

MediaInfo checkedMediaInfo(const MediaProbe& probe, const QString& fileName)
{
    if (probe.truncated)
        throw DriftExportError::invalid(
            QStringLiteral("Cannot read media in %1: the file is truncated.").arg(fileName));

    const double duration = probe.durationSeconds;
    // An unknown duration arrives as NaN and is refused here as well.
    if (!(std::isfinite(duration) && duration > 0))
        throw DriftExportError::invalid(QStringLiteral("Invalid media duration for ") + fileName + QLatin1Char('.'));

    if (probe.videoTracks.size() != 1)
        throw DriftExportError::invalid(QStringLiteral("Each clip must contain exactly one video track."));
    if (probe.audioTrackCount > 1)
        throw DriftExportError::invalid(QStringLiteral("Multiple audio tracks need manual mapping."));

    const MediaProbe::VideoTrack& video = probe.videoTracks.first();
    const auto [a, b, c, d] = video.transform;
    const double w = video.naturalWidth;
    const double h = video.naturalHeight;
    // Only the 2x2 part is applied. A quarter turn (0, 1, -1, 0) of a 1920x1080 track gives -1080
    // and 1920; pixelCount drops the sign, leaving 1080x1920.
    const std::optional<qint64> width = pixelCount(a * w + c * h);
    const std::optional<qint64> height = pixelCount(b * w + d * h);
    if (!width || !height)
        throw DriftExportError::invalid(QStringLiteral("Invalid video size for ") + fileName + QLatin1Char('.'));

    // The container's nominal rate as the 32-bit value that is reported,
    // widened without rounding.
    const double fps = video.rateDenominator > 0
        ? double(float(double(video.rateNumerator) / double(video.rateDenominator)))
        : std::nan("");
    // Phrased so that the NaN set for a missing denominator fails too. Past this point both parts
    // of the fraction are positive, so FrameRate::reduced returns a value.
    if (!(fps > 0))
        throw DriftExportError::invalid(QStringLiteral("Missing video frame rate."));

    return MediaInfo{
        .duration = duration,
        .width = *width,
        .height = *height,
        .fps = fps,
        .hasAudio = probe.audioTrackCount == 1,
        .exactFrameRate = FrameRate::reduced(video.rateNumerator, video.rateDenominator),
    };
}

MediaInfo mediaInfo(const QString& path)
{
    return checkedMediaInfo(MediaProbe::read(path), QFileInfo(path).fileName());
}

} // namespace orvo::DriftEngine
