#pragma once

#include "model/ORVOTake.h"

#include <QJsonObject>
#include <QList>
#include <QString>

#include <optional>

namespace orvo {

class JsonObjectReader;

// One project of the library; identified by `id`.
struct ORVOProject {
    QString id;
    QString name;
    std::optional<qint64> revision;
    QList<ORVOTake> takes;

    static ORVOProject fromJson(const JsonObjectReader& reader);
    QJsonObject toJson() const;

    friend bool operator==(const ORVOProject&, const ORVOProject&) = default;
};

} // namespace orvo
