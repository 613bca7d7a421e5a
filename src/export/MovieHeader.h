#pragma once

#include <QIODevice>
#include <QtGlobal>

#include <optional>

namespace orvo {

// The movie header ("mvhd") of a QuickTime or MP4 file: the movie's
// duration as a count of its own time scale's units, exactly as stored.
// The media library only reports it rounded to whole microseconds, which
// puts a phone clip of 301 frames at 30 fps (6020/600 s) a hair below its
// last frame.
struct MovieHeader {
    quint64 duration = 0;
    quint32 timescale = 0;
    // The stored duration is the "unknown" value (every bit set).
    bool durationUnknown = false;
    // The movie holds an "mvex" box: fragments follow, and the header's
    // duration leaves them out.
    bool fragmented = false;

    // duration ÷ timescale; not a number when the duration is unknown or the
    // time scale is 0.
    double seconds() const;

    // Reads the first top-level "moov" box of `device` (open for reading)
    // and its first "mvhd" box, seeking past everything else. Nothing when
    // there is no such box or it is cut short.
    static std::optional<MovieHeader> read(QIODevice& device);
};

} // namespace orvo
