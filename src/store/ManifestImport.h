#pragma once

#include "model/ORVOLibrary.h"
#include "model/SourceManifest.h"

#include <QString>

namespace orvo {

// Where a manifest import put its take.
struct ManifestImportResult {
    QString projectID;
    QString takeID;
};

// The location of a manifest clip's `path`: taken relative to the folder
// that holds the manifest (an absolute path stays), with no "." or ".."
// segments left.
QString resolveManifestPath(const QString& path, const QString& manifestFolder);

// The library clip for one manifest clip. `manifestFolder` is absolute.
ORVOClip libraryClip(const SourceClip& clip, const QString& takeID, const QString& manifestFolder);

// Brings the take of `manifest`, read from the file at the absolute path
// `manifestPath`, into `library`: the project by id under the revision rule,
// the take under the capture-metadata checks, every clip under the immutable
// clip rules. All or nothing: throws DriftExportError (invalid) and leaves
// `library` untouched, or changes exactly one project of it.
ManifestImportResult applySourceManifest(
    ORVOLibrary& library, const SourceManifest& manifest, const QString& manifestPath);

} // namespace orvo
