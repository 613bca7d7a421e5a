/*
 * Lets one clip into a working copy of its take after checking it against the whole library, and
 * puts a finished project back into the library. mergeClip makes all its checks before it changes
 * the take, so a throw costs nothing; the caller runs it for each clip and hands the project to
 * mergeProject last.
 */
#include "store/ClipMerge.h"

#include "model/DriftExportError.h"
#include "store/LibraryRules.h"

namespace orvo {

namespace {

bool holdsClip(const ORVOTake& take, const QString& clipID)
{
    return library::firstWithID(take.clips, clipID) != nullptr;
}

// A value missing on either side is no conflict; two known, unequal ones are.
bool optionalsDiffer(const std::optional<QString>& a, const std::optional<QString>& b)
{
    return a && b && !text::textEquals(*a, *b);
}

} // namespace

void mergeClip(const ORVOClip& clip, ORVOTake& into, const ORVOProject& project, const ORVOLibrary& lib)
{
    if (clip.id.isEmpty() || clip.cameraId.isEmpty() || clip.sha256.isEmpty())
        throw DriftExportError::invalid(QStringLiteral("Clip identity, camera, or SHA-256 is missing."));

    for (const ORVOProject& other : lib.projects) {
        if (text::textEquals(other.id, project.id))
            continue;
        for (const ORVOTake& take : other.takes)
            if (holdsClip(take, clip.id))
                throw DriftExportError::invalid(
                    QStringLiteral("Immutable clip ID %1 appears in multiple projects.").arg(clip.id));
    }

    for (const ORVOTake& take : project.takes) {
        // The target take is skipped because the lookup below handles it, where a repeated ID may
        // be legitimate.
        if (text::textEquals(take.id, into.id))
            continue;
        if (holdsClip(take, clip.id))
            throw DriftExportError::invalid(
                QStringLiteral("Immutable clip ID %1 appears in multiple takes.").arg(clip.id));
    }

    const ORVOClip* stored = library::firstWithID(into.clips, clip.id);
    if (stored) {
        // Sizes count only when both are known: 500 against 600 conflicts, 500 against none
        // passes.
        const bool sizesDiffer = stored->sizeBytes && clip.sizeBytes && *stored->sizeBytes != *clip.sizeBytes;
        if (!library::digestsEqual(stored->sha256, clip.sha256) || !text::textEquals(stored->cameraId, clip.cameraId)
            || sizesDiffer || optionalsDiffer(stored->deviceId, clip.deviceId))
            throw DriftExportError::invalid(
                QStringLiteral("Immutable clip ID %1 has conflicting metadata.").arg(clip.id));
    } else {
        // A new ID must also bring a new camera, which keeps one clip per camera in the take.
        for (const ORVOClip& other : into.clips)
            if (text::textEquals(other.cameraId, clip.cameraId))
                throw DriftExportError::invalid(
                    QStringLiteral("Take %1 has more than one finalized clip for camera %2.")
                        .arg(into.id, clip.cameraId));
    }

    // Built before the removal below, which leaves `stored` dangling.
    ORVOClip merged = clip;
    if (stored && stored->localPath)
        merged.localPath = stored->localPath;
    library::removeAllWithID(into.clips, clip.id);
    into.clips.append(std::move(merged));
}

void mergeProject(ORVOLibrary& lib, ORVOProject project)
{
    library::removeAllWithID(lib.projects, project.id);
    lib.projects.append(std::move(project));
    // Sorting moves elements, so pointers into the list do not outlive this call.
    library::sortProjectsByName(lib.projects);
}

} // namespace orvo
