#pragma once

#include "model/CatalogClip.h"

#include <QList>
#include <QString>

#include <optional>

namespace orvo {

class JsonObjectReader;

// One take of a phone's catalog, inside a project or unassigned.
struct CatalogTake {
    QString takeId;
    std::optional<QString> projectId;
    std::optional<QString> projectNameAtCapture;
    std::optional<qint64> projectRevisionAtCapture;
    std::optional<QString> createdAt;
    std::optional<QString> referenceCameraId;
    std::optional<QString> timelineFPS;
    QList<CatalogClip> clips;

    static CatalogTake fromJson(const JsonObjectReader& reader);

    friend bool operator==(const CatalogTake&, const CatalogTake&) = default;
};

} // namespace orvo
