#pragma once

#include "model/TimingAnchor.h"

#include <QJsonObject>
#include <QList>
#include <QString>

#include <optional>

namespace orvo {

class JsonObjectReader;

// One clip of a source manifest.
struct SourceClip {
    std::optional<QString> clipId;
    QString cameraId;
    QString takeId;
    // Relative paths are taken against the folder holding the manifest.
    QString path;
    QString sha256;
    std::optional<QString> anchorMeaning;
    std::optional<QList<TimingAnchor>> anchors;
    std::optional<QString> mediaKind;
    std::optional<QString> timingSidecarPath;
    std::optional<QString> timingSidecarSHA256;
    std::optional<QString> deviceId;
    std::optional<QString> deviceName;

    static SourceClip fromJson(const JsonObjectReader& reader);
    QJsonObject toJson() const;

    friend bool operator==(const SourceClip&, const SourceClip&) = default;
};

} // namespace orvo
