#pragma once

#include "model/LiveCamera.h"

#include <QDateTime>
#include <QString>

namespace orvo::previewtest {

// A live camera as the discovery would list it, heard `secondsAgo` before `now`.
inline LiveCamera liveCamera(
    const QString& id, const QString& host, const QDateTime& now, double secondsAgo = 0, const QString& role = "camera")
{
    LiveCamera camera;
    camera.id = id;
    camera.name = "Camera " + id;
    camera.role = role;
    camera.host = host;
    camera.lastSeen = now.addMSecs(-static_cast<qint64>(secondsAgo * 1000));
    return camera;
}

} // namespace orvo::previewtest
