#pragma once

#include "live/LiveLinkConfig.h"

#include <QProcessEnvironment>
#include <QString>

namespace orvo {

// Development aids of the application, read from its environment by the
// shell alone; every library takes its settings from its caller.
namespace developer {

// ORVO_LIVE_ALLOW_LOOPBACK=1 lets the live link take camera status and probe
// replies from 127/8, so that the app can run against the camera simulator on
// this computer. Off unless the value is exactly "1": on a real network a
// loopback sender is never a camera.
inline const QString allowLoopbackVariable = QStringLiteral("ORVO_LIVE_ALLOW_LOOPBACK");

bool allowsLoopbackCameras(const QProcessEnvironment& environment);

// The phones' ports, group and timings, with the switch above applied.
LiveLinkConfig liveLinkConfig(const QProcessEnvironment& environment);

} // namespace developer
} // namespace orvo
