#pragma once

#include "export/DriftCorrection.h"
#include "export/MediaInfo.h"

#include <QJsonObject>
#include <QString>

namespace orvo {

class JsonObjectReader;

// The alignment report's entry for one exported clip.
struct ExportClipReport {
    QString cameraId;
    QString path;
    QString sha256; // computed during the export, lower case
    MediaInfo media;
    DriftCorrection correction;
    double playbackSpeedPercent = 100;

    static ExportClipReport fromJson(const JsonObjectReader& reader);
    QJsonObject toJson() const;
};

} // namespace orvo
