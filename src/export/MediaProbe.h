#pragma once

#include <QList>
#include <QString>

#include <array>
#include <cmath>

namespace orvo {

// The raw facts of a clip file that the media checks judge, as the container
// states them. Reading them judges nothing.
struct MediaProbe {
    struct VideoTrack {
        double naturalWidth = 0;
        double naturalHeight = 0;
        // The track's display transform (a, b, c, d); the translation plays
        // no part in the displayed size.
        std::array<double, 4> transform{1, 0, 0, 1};
        // The nominal rate as a fraction; 0/0 when the container has none.
        qint64 rateNumerator = 0;
        qint64 rateDenominator = 0;
    };

    double durationSeconds = std::nan(""); // not a number when unknown
    QList<VideoTrack> videoTracks; // cover art is not a video track
    int audioTrackCount = 0;
    // Some sample's data lies beyond the end of the file.
    bool truncated = false;

    // Reads a local mov/mp4 file. Throws DriftExportError (invalid) naming
    // the file when it cannot be opened or is not such a file.
    static MediaProbe read(const QString& path);
};

} // namespace orvo
