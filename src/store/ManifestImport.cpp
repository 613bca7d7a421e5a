/*
 * Turns one parsed source manifest into library records. applySourceManifest copies the stored
 * project and take, or starts fresh ones, settles names and revisions, converts each clip with
 * libraryClip and passes it through mergeClip. The library itself is changed only by the closing
 * mergeProject call, so a throw at an earlier step leaves it as it was. The checks must come
 * before the assignments, because they compare the manifest with what was stored.
 */
#include "store/ManifestImport.h"

#include "model/DriftExportError.h"
#include "store/ClipMerge.h"
#include "store/LibraryRules.h"

#include <QDir>
#include <QFileInfo>

namespace orvo {

namespace {

// A path is cut short at a NUL by the file layer and other control
// characters hide in file dialogs and logs; such a path never names the file
// the manifest means.
bool holdsControlCharacter(const QString& value)
{
    for (const QChar c : value)
        if (c.unicode() < 0x20)
            return true;
    return false;
}

// Applies the revision rule to the working copy. With revision 4 and name A stored, a manifest
// naming B renames the project at revision 5, throws at revision 4 or with no revision, and leaves
// A in place at revision 3. A project just created from the manifest already matches it and passes
// unchanged.
void reconcileProject(ORVOProject& project, const SourceManifest& manifest, const QString& incomingName)
{
    const qint64 stored = project.revision.value_or(0);
    if (manifest.projectRevision && *manifest.projectRevision > stored) {
        project.name = incomingName;
        project.revision = manifest.projectRevision;
        return;
    }
    if (manifest.projectName && !text::textEquals(*manifest.projectName, project.name)) {
        const bool sameRevision
            = manifest.projectRevision && project.revision && *manifest.projectRevision == *project.revision;
        if (!manifest.projectRevision || sameRevision)
            throw DriftExportError::invalid(
                QStringLiteral("Project ID %1 has conflicting names at the same revision.").arg(manifest.projectId));
        // An older revision, or a stored project without one against a
        // manifest revision of 0 or less: the stored name stays.
    }
}

// Optional values are compared only when both sides carry them, so a take that holds none yet
// passes those checks.
void checkTake(const ORVOTake& take, const SourceManifest& manifest)
{
    const auto failure = [&manifest](const char* ending) {
        return DriftExportError::invalid(QStringLiteral("Take ") + manifest.takeId + QString::fromUtf8(ending));
    };
    if (take.projectNameAtCapture && manifest.projectNameAtCapture
        && !text::textEquals(*take.projectNameAtCapture, *manifest.projectNameAtCapture))
        throw failure(" has conflicting captured project names.");
    if (take.projectRevisionAtCapture && manifest.projectRevisionAtCapture
        && *take.projectRevisionAtCapture != *manifest.projectRevisionAtCapture)
        throw failure(" has conflicting captured project revisions.");
    if (take.referenceCameraId && !text::textEquals(*take.referenceCameraId, manifest.referenceCameraId))
        throw failure(" has conflicting reference cameras.");
    if (library::timelineRatesConflict(take.timelineFPS, manifest.timelineFPS))
        throw failure(" has conflicting timeline frame rates.");
}

} // namespace

QString resolveManifestPath(const QString& path, const QString& manifestFolder)
{
    // For the manifest folder /shoot/meta, ../media/a.mov becomes /shoot/media/a.mov. The cleaning
    // works on the text alone and does not follow symbolic links.
    return QDir::cleanPath(QDir(manifestFolder).absoluteFilePath(path));
}

ORVOClip libraryClip(const SourceClip& clip, const QString& takeID, const QString& manifestFolder)
{
    const QString location = resolveManifestPath(clip.path, manifestFolder);
    // A clip without its own ID gets one from take and camera, such as T7::B for take T7 and
    // camera B, so importing the manifest again finds the same clip.
    return ORVOClip{
        .id = clip.clipId.value_or(takeID + QStringLiteral("::") + clip.cameraId),
        .cameraId = clip.cameraId,
        .fileName = QFileInfo(location).fileName(),
        .localPath = location,
        .remoteURL = std::nullopt,
        .sizeBytes = std::nullopt,
        .sha256 = clip.sha256,
        .anchorMeaning = clip.anchorMeaning,
        .anchors = clip.anchors.value_or(QList<TimingAnchor>{}),
        .mediaKind = clip.mediaKind,
        .hasVideo = std::nullopt,
        .hasAudio = std::nullopt,
        .timingSidecarURL = clip.timingSidecarPath,
        .timingSidecarSHA256 = clip.timingSidecarSHA256,
        .deviceId = clip.deviceId,
        .deviceName = clip.deviceName,
        .originCatalogRevision = std::nullopt,
    };
}

ManifestImportResult applySourceManifest(ORVOLibrary& lib, const SourceManifest& manifest, const QString& manifestPath)
{
    if (manifest.schemaVersion != 1)
        throw DriftExportError::invalid(QStringLiteral("Unsupported source manifest version."));

    const QString incomingName = manifest.projectName.value_or(manifest.projectId);
    ORVOProject project = library::copyOrFresh(lib.projects, manifest.projectId,
        ORVOProject{.id = manifest.projectId, .name = incomingName, .revision = manifest.projectRevision, .takes = {}});
    reconcileProject(project, manifest, incomingName);

    const QString manifestFolder = QFileInfo(manifestPath).absolutePath();
    QList<ORVOClip> clips;
    clips.reserve(manifest.clips.size());
    for (const SourceClip& clip : manifest.clips) {
        // Tested on the raw text, before the path is resolved and stored as the clip's local path.
        if (holdsControlCharacter(clip.path))
            throw DriftExportError::invalid(
                QStringLiteral("The path of the clip for camera %1 holds a control character.").arg(clip.cameraId));
        clips.append(libraryClip(clip, manifest.takeId, manifestFolder));
    }

    ORVOTake take = library::copyOrFresh(project.takes, manifest.takeId, ORVOTake{.id = manifest.takeId});
    checkTake(take, manifest);

    take.referenceCameraId = manifest.referenceCameraId;
    // Absent capture values leave the stored ones alone instead of erasing them.
    if (manifest.projectNameAtCapture)
        take.projectNameAtCapture = manifest.projectNameAtCapture;
    if (manifest.projectRevisionAtCapture)
        take.projectRevisionAtCapture = manifest.projectRevisionAtCapture;
    if (manifest.timelineFPS)
        take.timelineFPS = *manifest.timelineFPS;
    take.sourceManifestPath = manifestPath;

    // Each clip sees those merged before it in `take`, so two clips with different IDs for one
    // camera in the same manifest are refused. Stored clips that the manifest does not mention
    // stay.
    for (const ORVOClip& clip : clips)
        mergeClip(clip, take, project, lib);

    library::removeAllWithID(project.takes, take.id);
    // The IDs are read here because both records are moved from below.
    const ManifestImportResult result{.projectID = project.id, .takeID = take.id};
    project.takes.append(std::move(take));
    mergeProject(lib, std::move(project));
    return result;
}

} // namespace orvo
