#pragma once

#include "model/LiveCamera.h"

#include <QString>

namespace orvo {

// One audio strip of the Director, identified by its camera's id. The name
// is the camera's name when the strip was made and is not refreshed.
struct AudioChannelState {
    static constexpr double defaultGain = 0.72;

    QString id;
    QString name;
    double gain = defaultGain;
    double pan = 0;
    bool muted = false;
    bool solo = false;

    // A fresh strip for `camera`.
    static AudioChannelState forCamera(const LiveCamera& camera) { return {.id = camera.id, .name = camera.name}; }

    friend bool operator==(const AudioChannelState&, const AudioChannelState&) = default;
};

} // namespace orvo
