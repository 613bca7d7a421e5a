#pragma once

#include "model/CatalogProject.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <optional>

namespace orvo {

class JsonObjectReader;

// A paired phone's media catalog, as received. Read only; never written.
struct DeviceCatalog {
    qint64 schemaVersion = 0;
    QString deviceId;
    QString deviceName;
    qint64 catalogRevision = 0;
    std::optional<QString> generatedAt;
    QList<CatalogProject> projects;
    std::optional<QList<CatalogTake>> unassignedTakes;

    static DeviceCatalog fromJson(const JsonObjectReader& reader);
    // Whole response body; throws JsonDecodeError.
    static DeviceCatalog decode(const QByteArray& bytes);

    friend bool operator==(const DeviceCatalog&, const DeviceCatalog&) = default;
};

} // namespace orvo
