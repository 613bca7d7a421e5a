/*
 * Merges a phone's catalog into the library. Each project is merged on a copy, take by take and
 * clip by clip, and handed to the library by mergeProject when all its takes have passed; takes
 * without a project go the same way into a holding project for the device. Values that are missing
 * on one side are filled in, while values that contradict each other throw. A throw discards the
 * project in progress but not those finished before it, so a caller that wants all or nothing must
 * restore the library itself.
 */
#include "store/CatalogMerge.h"

#include "model/DriftExportError.h"
#include "store/ClipMerge.h"
#include "store/LibraryRules.h"
#include "store/SafeIdentifier.h"

namespace orvo {

namespace {

std::optional<QString> resolvedRemoteURL(const QString& reference, const QUrl& catalogURL)
{
    const QUrl url(reference, QUrl::StrictMode);
    // An empty reference would resolve to the catalog's own address, so it counts as no URL.
    if (reference.isEmpty() || !url.isValid())
        return std::nullopt;
    // A relative reference is taken from the catalog's place: "clips/a.mov" in a catalog at
    // "/v1/catalog" becomes "/v1/clips/a.mov" on the same host.
    const QUrl resolved = catalogURL.resolved(url);
    if (!resolved.isValid())
        return std::nullopt;
    return resolved.toString(QUrl::FullyEncoded);
}

bool differ(const std::optional<QString>& a, const std::optional<QString>& b)
{
    // A value missing on either side is no conflict; it can still be filled in by takeOver.
    return a && b && !text::textEquals(*a, *b);
}

// Must run before the incoming values are taken over: afterwards the stored value would be gone
// and no contradiction could be seen.
void checkTake(const ORVOTake& stored, const CatalogTake& incoming)
{
    const auto failure = [&incoming](const char* ending) {
        return DriftExportError::invalid(QStringLiteral("Take ") + incoming.takeId + QString::fromUtf8(ending));
    };
    if (differ(stored.projectNameAtCapture, incoming.projectNameAtCapture))
        throw failure(" has conflicting captured project names.");
    if (stored.projectRevisionAtCapture && incoming.projectRevisionAtCapture
        && *stored.projectRevisionAtCapture != *incoming.projectRevisionAtCapture)
        throw failure(" has conflicting captured project revisions.");
    if (differ(stored.createdAt, incoming.createdAt))
        throw failure(" has conflicting creation times.");
    if (differ(stored.referenceCameraId, incoming.referenceCameraId))
        throw failure(" has conflicting reference cameras.");
    if (library::timelineRatesConflict(stored.timelineFPS, incoming.timelineFPS))
        throw failure(" has conflicting timeline frame rates.");
}

template <typename T>
void takeOver(std::optional<T>& field, const std::optional<T>& incoming)
{
    // A value the catalog leaves out never erases one that is already known.
    if (incoming)
        field = incoming;
}

// The higher revision decides the name. With revision 3 stored, an incoming 4 replaces name and
// revision, an incoming 3 must carry the same name or it throws, and an incoming 2 changes
// neither, though its takes are still merged. A project without a revision counts as 0.
void reconcileProject(ORVOProject& project, const CatalogProject& incoming)
{
    const qint64 stored = project.revision.value_or(0);
    if (incoming.revision > stored) {
        project.name = incoming.name;
        project.revision = incoming.revision;
    } else if (incoming.revision == stored && !text::textEquals(incoming.name, project.name)) {
        throw DriftExportError::invalid(QStringLiteral("Project ID %1 has conflicting names at revision %2.")
                                            .arg(incoming.projectId, QString::number(incoming.revision)));
    }
}

} // namespace

QString holdingProjectID(const QString& deviceID)
{
    return library::holdingProjectPrefix + safeIdentifier(deviceID);
}

// Builds the library's form of a catalog clip. Everything comes from the catalog except localPath,
// which the phone cannot know: it is carried over from the stored clip with the same ID, so a
// downloaded file is not forgotten on the next merge. hasVideo can be fixed to true because
// mergeCatalogTake rejects clips without video first.
ORVOClip libraryClip(
    const CatalogClip& clip, const ORVOTake& stored, const DeviceCatalog& catalog, const QUrl& catalogURL)
{
    const ORVOClip* known = library::firstWithID(stored.clips, clip.clipId);
    return ORVOClip{
        .id = clip.clipId,
        .cameraId = clip.cameraId,
        .fileName = clip.fileName,
        .localPath = known ? known->localPath : std::nullopt,
        .remoteURL = resolvedRemoteURL(clip.downloadURL, catalogURL),
        .sizeBytes = clip.sizeBytes,
        .sha256 = clip.sha256,
        .anchorMeaning = clip.anchorMeaning,
        .anchors = clip.anchors.value_or(QList<TimingAnchor>{}),
        .mediaKind = clip.mediaKind,
        .hasVideo = true,
        .hasAudio = clip.hasAudio,
        .timingSidecarURL = clip.timingSidecarURL,
        .timingSidecarSHA256 = clip.timingSidecarSHA256,
        .deviceId = catalog.deviceId,
        .deviceName = catalog.deviceName,
        .originCatalogRevision = catalog.catalogRevision,
    };
}

void mergeCatalogTake(const CatalogTake& incoming, ORVOProject& project, const DeviceCatalog& catalog,
    const QUrl& catalogURL, const ORVOLibrary& lib)
{
    if (incoming.takeId.isEmpty())
        throw DriftExportError::invalid(QStringLiteral("Catalog take ID is missing."));

    // Work goes on in a copy, or in an empty take if the ID is new. The project receives it only
    // at the end, so a bad clip leaves no half-merged take behind.
    ORVOTake take = library::copyOrFresh(project.takes, incoming.takeId, ORVOTake{.id = incoming.takeId});
    checkTake(take, incoming);

    takeOver(take.createdAt, incoming.createdAt);
    takeOver(take.projectNameAtCapture, incoming.projectNameAtCapture);
    takeOver(take.projectRevisionAtCapture, incoming.projectRevisionAtCapture);
    takeOver(take.referenceCameraId, incoming.referenceCameraId);
    if (incoming.timelineFPS)
        take.timelineFPS = *incoming.timelineFPS;

    for (const CatalogClip& clip : incoming.clips) {
        if (!clip.finalized || !clip.hasVideo)
            throw DriftExportError::invalid(
                QStringLiteral("Catalog clip %1 is not finalized video media.").arg(clip.clipId));
        mergeClip(libraryClip(clip, take, catalog, catalogURL), take, project, lib);
    }
    library::sortClipsByCameraID(take.clips);

    // Removing before appending makes this a replacement, leaving one take with this ID. The ID is
    // read here, before the take is moved away.
    library::removeAllWithID(project.takes, take.id);
    project.takes.append(std::move(take));
    library::sortTakesByID(project.takes);
}

void mergeCatalog(ORVOLibrary& lib, const DeviceCatalog& catalog, const QUrl& catalogURL)
{
    if (catalog.deviceId.isEmpty() || catalog.deviceName.isEmpty())
        throw DriftExportError::invalid(QStringLiteral("Catalog device identity is missing."));

    for (const CatalogProject& incoming : catalog.projects) {
        if (incoming.projectId.isEmpty() || incoming.name.isEmpty())
            throw DriftExportError::invalid(QStringLiteral("Catalog project identity is missing."));
        ORVOProject project = library::copyOrFresh(lib.projects, incoming.projectId,
            ORVOProject{.id = incoming.projectId, .name = incoming.name, .revision = incoming.revision, .takes = {}});
        // A project that is new to the library was just built from the same name and revision, so
        // this passes without a change.
        reconcileProject(project, incoming);
        for (const CatalogTake& take : incoming.takes) {
            // A take may leave out its project ID, since its place in the catalog already gives
            // it; a stated one must match.
            if (take.projectId && !text::textEquals(*take.projectId, incoming.projectId))
                throw DriftExportError::invalid(
                    QStringLiteral("Take %1 carries the wrong project ID.").arg(take.takeId));
            mergeCatalogTake(take, project, catalog, catalogURL, lib);
        }
        // From here the project is in the library, where the catalog's next projects are merged
        // against it.
        mergeProject(lib, std::move(project));
    }

    if (!catalog.unassignedTakes || catalog.unassignedTakes->isEmpty())
        return;
    // The ID is built from the device ID, not its name, so a renamed phone still finds its holding
    // project. The name below is used only when that project is first created.
    const QString holdingID = holdingProjectID(catalog.deviceId);
    ORVOProject holding = library::copyOrFresh(lib.projects, holdingID,
        ORVOProject{.id = holdingID,
            .name = QStringLiteral("Unassigned \u2014 ") + catalog.deviceName,
            .revision = 1,
            .takes = {}});
    for (const CatalogTake& take : *catalog.unassignedTakes) {
        // The reverse of the check above: here any project ID contradicts the take's place in the
        // catalog.
        if (take.projectId)
            throw DriftExportError::invalid(QStringLiteral("An unassigned take unexpectedly carries a project ID."));
        mergeCatalogTake(take, holding, catalog, catalogURL, lib);
    }
    mergeProject(lib, std::move(holding));
}

} // namespace orvo
