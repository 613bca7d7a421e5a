#pragma once

#include <QString>

namespace orvo {

// What the Preview or Program monitor shows besides its caller's texts.
struct DirectorMonitorModel {
    bool showsFrame = false;
    bool showsRecordingBadge = false;
    // The symbol drawn when no frame is: "rectangle.dashed" while online (no
    // frame yet), "video.slash" when offline.
    QString placeholderSymbol;
    // "OFFLINE" under the symbol, only for an offline camera.
    QString placeholderText;

    static DirectorMonitorModel make(bool isOnline, bool hasImage, bool recording);

    friend bool operator==(const DirectorMonitorModel&, const DirectorMonitorModel&) = default;
};

} // namespace orvo
