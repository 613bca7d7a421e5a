#pragma once

#include "model/DeviceCatalog.h"
#include "model/ORVOLibrary.h"

#include <QString>
#include <QUrl>

namespace orvo {

// Id of the project that holds a phone's takes that carry no project.
QString holdingProjectID(const QString& deviceID);

// The library clip for one catalog clip of a take; `stored` is the target
// take as it stands, whose clip of the same id lends its local path.
ORVOClip libraryClip(
    const CatalogClip& clip, const ORVOTake& stored, const DeviceCatalog& catalog, const QUrl& catalogURL);

// Merges one catalog take into `project` (the caller's working copy).
// Throws DriftExportError (invalid) and then leaves `project` as it was.
void mergeCatalogTake(const CatalogTake& take, ORVOProject& project, const DeviceCatalog& catalog,
    const QUrl& catalogURL, const ORVOLibrary& library);

// Merges a validated phone catalog into `library`, one project at a time:
// each catalog project, then the phone's holding project. Nothing is removed.
// Throws DriftExportError (invalid); the projects merged before the failing
// one are then already in `library`, so a caller that needs all or nothing
// keeps a copy of the library and puts it back.
void mergeCatalog(ORVOLibrary& library, const DeviceCatalog& catalog, const QUrl& catalogURL);

} // namespace orvo
