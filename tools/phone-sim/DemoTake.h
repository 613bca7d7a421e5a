#pragma once

#include "SimulatedClip.h"

#include <QList>
#include <QString>

namespace orvo::phonesim {

// One camera of the demo take: a short clip of a test picture and a tone,
// started `startSeconds` after the first camera (whose media time is the
// take's reference time) and stopped with it.
struct DemoCamera {
    QString cameraId;
    QString fileName;
    QString picture; // an ffmpeg lavfi video source
    int toneHz = 440;
    double startSeconds = 0;
    double durationSeconds = 0;
};

// The cameras of the demo take, the first one the natural reference.
QList<DemoCamera> demoCameras();

// Anchors a phone would have measured for `camera`: events spread over the
// whole clip, each placed on the first camera's media time.
QList<TimingAnchor> demoAnchors(const DemoCamera& camera);

// The demo take as the phone serves it: real, small media files that pass
// the export's inspection, with same-event anchors on every camera. Files
// missing from `folder` are made with the ffmpeg command (once: files found
// there are kept, so the catalog stays the same from run to run). Throws
// std::runtime_error.
QList<SimulatedClip> demoTake(const QString& folder);

} // namespace orvo::phonesim
