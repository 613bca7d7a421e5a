#pragma once

#include "live/ORVOPreviewProfile.h"

#include <QHashFunctions>
#include <QString>

namespace orvo {

// One preview stream: a camera and a profile. A camera has at most two.
struct PreviewStreamKey {
    QString cameraID;
    ORVOPreviewProfile profile = ORVOPreviewProfile::wall;

    friend bool operator==(const PreviewStreamKey&, const PreviewStreamKey&) = default;
};

inline size_t qHash(const PreviewStreamKey& key, size_t seed = 0) noexcept
{
    return qHashMulti(seed, key.cameraID, static_cast<int>(key.profile));
}

} // namespace orvo
