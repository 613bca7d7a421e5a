#pragma once

#include "export/DriftCorrection.h"

#include <QString>

namespace orvo {

// Where one clip sits on the timeline, snapped to whole timeline frames;
// all times in seconds.
struct Placement {
    double start = 0; // timeline time of the clip's first frame
    double duration = 0;
    double sourceStart = 0; // media time shown at `start`
    double sourceEnd = 0; // media time shown at `start` + `duration`

    // Places media of `mediaDuration` seconds with `correction` at timeline
    // `rate`. Throws DriftExportError (invalid) naming `cameraId` when no
    // whole frame of the media remains, or when retiming would read outside
    // the media.
    static Placement snapped(
        double rate, const DriftCorrection& correction, double mediaDuration, const QString& cameraId);
};

} // namespace orvo
