#pragma once

#include "model/TimingAnchor.h"

#include <QJsonObject>
#include <QList>
#include <QString>

#include <optional>

namespace orvo {

class JsonObjectReader;

// One camera recording of a take; identified by `id`.
struct ORVOClip {
    QString id;
    QString cameraId;
    QString fileName;
    std::optional<QString> localPath;
    std::optional<QString> remoteURL;
    std::optional<qint64> sizeBytes;
    // Exactly as the phone or manifest supplied it.
    QString sha256;
    std::optional<QString> anchorMeaning;
    QList<TimingAnchor> anchors;
    std::optional<QString> mediaKind;
    std::optional<bool> hasVideo;
    std::optional<bool> hasAudio;
    std::optional<QString> timingSidecarURL;
    std::optional<QString> timingSidecarSHA256;
    std::optional<QString> deviceId;
    std::optional<QString> deviceName;
    std::optional<qint64> originCatalogRevision;

    static ORVOClip fromJson(const JsonObjectReader& reader);
    QJsonObject toJson() const;

    friend bool operator==(const ORVOClip&, const ORVOClip&) = default;
};

} // namespace orvo
