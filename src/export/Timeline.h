#pragma once

#include "export/MediaInfo.h"
#include "export/Placement.h"

#include <QList>
#include <QString>

namespace orvo {

// The FCPXML 1.7 timeline of an export: one format and asset per clip, and
// every clip on a lane of its own above one gap spanning the take.
struct Timeline {
    struct Clip {
        QString cameraId;
        QString fileURL; // absolute file URL text, percent-encoded
        MediaInfo media;
        Placement placement;
    };

    QString projectName;
    QString takeId;
    double rate = 30; // timeline frames per second
    double totalLength = 0; // seconds
    qint64 width = 0; // timeline size: the first clip's
    qint64 height = 0;
    QList<Clip> clips; // in take order; clip n sits on lane n

    // The whole document. Throws DriftExportError (invalid) when a name or
    // id holds a character that XML 1.0 cannot carry, a time is beyond what
    // a rational time can be written with, or the rate is so high that its
    // frame duration would be written as zero.
    QString text() const;

    // The file URL text of a local path: "file://" and the absolute path with
    // every byte that a URL path may not hold percent-encoded.
    static QString fileURL(const QString& path);
};

} // namespace orvo
