#pragma once

#include "model/ORVOProject.h"

#include <QByteArray>
#include <QJsonObject>
#include <QList>

namespace orvo {

class JsonObjectReader;

// Root of the persisted library, the document "library.json".
struct ORVOLibrary {
    QList<ORVOProject> projects;

    static ORVOLibrary fromJson(const JsonObjectReader& reader);
    QJsonObject toJson() const;

    // Whole document; throws JsonDecodeError / JsonEncodeError.
    static ORVOLibrary decode(const QByteArray& bytes);
    QByteArray encode() const;

    friend bool operator==(const ORVOLibrary&, const ORVOLibrary&) = default;
};

} // namespace orvo
