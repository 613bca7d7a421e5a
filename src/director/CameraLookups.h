#pragma once

#include "model/LiveCamera.h"

#include <QDateTime>
#include <QHash>
#include <QImage>
#include <QList>
#include <QString>

#include <optional>

namespace orvo::director {

// The answers the Director window gives about an optional camera id. Each
// looks the id up in the whole live list (Director-role cameras included),
// taking the first camera whose id is canonically equal to it.

const LiveCamera* findCamera(const QList<LiveCamera>& cameras, const std::optional<QString>& id);

// "No camera selected" without an id, the id itself when no camera has it,
// else the camera's name, followed by " • OFFLINE" while it is offline.
QString cameraName(const QList<LiveCamera>& cameras, const std::optional<QString>& id, const QDateTime& now);

// The frame a monitor shows: nothing for an offline or unknown camera;
// otherwise its selected-profile frame, else its wall frame, else nothing.
// The image returned shares the store's pixels.
std::optional<QImage> previewImage(const QList<LiveCamera>& cameras, const std::optional<QString>& id,
    const QDateTime& now, const QHash<QString, QImage>& selectedFrames, const QHash<QString, QImage>& wallFrames);

// The camera's advertised rotation; 0 without a camera.
qint64 previewRotation(const QList<LiveCamera>& cameras, const std::optional<QString>& id);

// The camera's declared aspect; "16:9" without a camera.
QString previewAspect(const QList<LiveCamera>& cameras, const std::optional<QString>& id);

bool cameraIsOnline(const QList<LiveCamera>& cameras, const std::optional<QString>& id, const QDateTime& now);

bool cameraIsRecording(const QList<LiveCamera>& cameras, const std::optional<QString>& id, const QDateTime& now);

} // namespace orvo::director
