#pragma once

#include "model/ORVOClip.h"

#include <QJsonObject>
#include <QList>
#include <QString>

#include <optional>

namespace orvo {

class JsonObjectReader;

// One take of a project; identified by `id` within its project.
struct ORVOTake {
    QString id;
    std::optional<QString> projectNameAtCapture;
    std::optional<qint64> projectRevisionAtCapture;
    std::optional<QString> createdAt;
    std::optional<QString> referenceCameraId;
    // "num/den" or one decimal number.
    QString timelineFPS = QStringLiteral("30");
    std::optional<QString> sourceManifestPath;
    QList<ORVOClip> clips;

    static ORVOTake fromJson(const JsonObjectReader& reader);
    QJsonObject toJson() const;

    friend bool operator==(const ORVOTake&, const ORVOTake&) = default;
};

} // namespace orvo
