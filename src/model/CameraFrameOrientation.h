#pragma once

#include <QString>

#include <optional>

namespace orvo::CameraFrameOrientation {

// Degrees reduced into 0...359.
qint64 normalized(qint64 degrees);

// true when the declared aspect ("16:9", "9x16", "16 × 9") is wider than
// high, false when higher than wide, nothing when it cannot tell.
std::optional<bool> isLandscape(const QString& aspect);

// The rotation to apply to a decoded preview frame: a quarter turn the
// camera advertises is dropped when the frame already has the declared
// orientation.
qint64 effectiveRotation(
    double imageWidth, double imageHeight, const QString& declaredAspect, qint64 advertisedRotation);

} // namespace orvo::CameraFrameOrientation
