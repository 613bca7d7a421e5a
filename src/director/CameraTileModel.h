#pragma once

#include "director/DirectorTone.h"
#include "model/LiveCamera.h"

#include <QDateTime>
#include <QString>

#include <optional>

namespace orvo {

// What one tile of the camera wall shows, worked out afresh for every paint.
struct CameraTileModel {
    // The frame is drawn only for an online camera that has one.
    bool showsFrame = false;
    // Under the "video.slash" symbol when no frame is drawn.
    QString placeholderText;
    DirectorTone dotTone = DirectorTone::gray;
    QString name;
    bool showsRecordingBadge = false;
    // "PGM" in red, else "PVW" in green, else nothing.
    QString roleMark;
    DirectorTone roleTone = DirectorTone::secondary;
    // Fed to the tile's meter: the left level while online, else -60 dB.
    double meterValue = -60;
    QString levelText;
    // Only while online and a battery value is known.
    std::optional<QString> batteryText;
    QString qualityText;
    DirectorStroke outline;

    static CameraTileModel make(const LiveCamera& camera, bool hasImage, const std::optional<QString>& previewError,
        bool isPreview, bool isProgram, const QDateTime& now);

    friend bool operator==(const CameraTileModel&, const CameraTileModel&) = default;
};

// The texts of a wall slot without a camera.
struct EmptyCameraSlotModel {
    QString cameraLine; // "CAM 3"
    QString waiting;
    QString status;

    static EmptyCameraSlotModel make(int number);
};

} // namespace orvo
