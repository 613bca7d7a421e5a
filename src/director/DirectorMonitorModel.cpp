/*
 * Derives a monitor's display from three flags; being offline overrides the other two, so neither
 * an image nor a recording badge appears for an offline camera.
 */
#include "director/DirectorMonitorModel.h"

namespace orvo {

DirectorMonitorModel DirectorMonitorModel::make(bool isOnline, bool hasImage, bool recording)
{
    DirectorMonitorModel monitor;
    monitor.showsFrame = isOnline && hasImage;
    monitor.showsRecordingBadge = isOnline && recording;
    monitor.placeholderSymbol = isOnline ? QStringLiteral("rectangle.dashed") : QStringLiteral("video.slash");
    if (!isOnline)
        monitor.placeholderText = QStringLiteral("OFFLINE");
    return monitor;
}

} // namespace orvo
