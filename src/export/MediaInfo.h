#pragma once

#include "export/FrameRate.h"

#include <QHashFunctions>
#include <QJsonObject>

#include <optional>

namespace orvo {

class JsonObjectReader;

// What media inspection found in one clip file.
struct MediaInfo {
    double duration = 0; // seconds
    qint64 width = 0; // displayed size, after the track's orientation
    qint64 height = 0;
    double fps = 0; // nominal rate, the container's 32-bit value widened
    bool hasAudio = false;

    // The exact rate behind `fps`, kept for frame durations in the timeline.
    // Not part of the JSON form, nor of equality and hashing: a record read
    // back from a report has none.
    std::optional<FrameRate> exactFrameRate;

    static MediaInfo fromJson(const JsonObjectReader& reader);
    QJsonObject toJson() const;

    friend bool operator==(const MediaInfo& a, const MediaInfo& b)
    {
        return a.duration == b.duration && a.width == b.width && a.height == b.height && a.fps == b.fps
            && a.hasAudio == b.hasAudio;
    }
};

inline size_t qHash(const MediaInfo& m, size_t seed = 0)
{
    return qHashMulti(seed, m.duration, m.width, m.height, m.fps, m.hasAudio);
}

} // namespace orvo
