/*
 * Holds one project with its takes by value, so comparing two projects also compares their takes
 * and the clips inside them.
 */
#pragma once

#include "model/CatalogTake.h"

#include <QList>
#include <QString>

namespace orvo {

class JsonObjectReader;

// One project of a phone's catalog.
struct CatalogProject {
    QString projectId;
    QString name;
    qint64 revision = 0;
    QList<CatalogTake> takes;

    static CatalogProject fromJson(const JsonObjectReader& reader);

    friend bool operator==(const CatalogProject&, const CatalogProject&) = default;
};

} // namespace orvo
