#pragma once

#include "model/TimingAnchor.h"

#include <QList>
#include <QString>

#include <optional>

namespace orvo {

class JsonObjectReader;

// One recorded file of a phone's catalog. Limits are checked by the
// authenticated catalog validation, not when reading.
struct CatalogClip {
    QString clipId;
    QString cameraId;
    QString fileName;
    qint64 sizeBytes = 0;
    QString sha256;
    QString downloadURL;
    bool finalized = false;
    QString mediaKind;
    bool hasVideo = false;
    bool hasAudio = false;
    std::optional<QString> timingSidecarURL;
    std::optional<QString> timingSidecarSHA256;
    std::optional<QString> anchorMeaning;
    std::optional<QList<TimingAnchor>> anchors;

    static CatalogClip fromJson(const JsonObjectReader& reader);

    friend bool operator==(const CatalogClip&, const CatalogClip&) = default;
};

} // namespace orvo
