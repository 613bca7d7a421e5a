/*
 * Decides which cameras the window lists, which go on Preview by default, which get a larger
 * stream and which network policy applies. The online list is filtered from the wall list and so
 * shares its order, while the policy is resolved from the cameras that sit on Preview or Program.
 * Only synchronizeCameras changes its arguments; the others return new values. Callers pass one
 * `now` so that online state agrees between rules.
 */
#include "director/DirectorCameraRules.h"

#include "model/Text.h"

#include <algorithm>
#include <cstdio>

namespace orvo::director {

namespace {

// An empty slot matches no camera, not even one with an empty id.
bool holdsID(const std::optional<QString>& slot, const QString& id)
{
    return slot && text::textEquals(*slot, id);
}

} // namespace

bool isDirectorRole(const LiveCamera& camera)
{
    return camera.role.toUpper() == QLatin1String("DIRECTOR");
}

QList<LiveCamera> cameraWallCameras(const QList<LiveCamera>& live, const QDateTime& now)
{
    // Online state is stored once per camera, so the sort compares fixed values and each
    // comparison costs no new evaluation.
    struct Entry {
        LiveCamera camera;
        bool online;
    };
    QList<Entry> entries;
    for (const LiveCamera& camera : live) {
        if (!isDirectorRole(camera))
            entries.append({camera, camera.isOnline(now)});
    }
    // Online "Zoe" and "Ben" with offline "Alpha" sort as Ben, Zoe, Alpha. The stable sort keeps
    // cameras with equal names in list order, so tiles do not swap between calls.
    std::stable_sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) {
        if (a.online != b.online)
            return a.online;
        return text::Collation::compare(a.camera.name, b.camera.name) < 0;
    });
    QList<LiveCamera> result;
    result.reserve(entries.size());
    for (Entry& entry : entries)
        result.append(std::move(entry.camera));
    return result;
}

QList<LiveCamera> onlineCameras(const QList<LiveCamera>& live, const QDateTime& now)
{
    QList<LiveCamera> result;
    for (const LiveCamera& camera : cameraWallCameras(live, now)) {
        if (camera.isOnline(now))
            result.append(camera);
    }
    return result;
}

QList<LiveCamera> policyCameras(const QList<LiveCamera>& live, const LiveEditTimeline& timeline, const QDateTime& now)
{
    QList<LiveCamera> result;
    for (const LiveCamera& camera : live) {
        // One test covers both slots, so a camera on Preview and Program at once is added a single
        // time.
        const bool onSlot
            = holdsID(timeline.previewCameraID, camera.id) || holdsID(timeline.programCameraID, camera.id);
        if (onSlot && camera.isOnline(now))
            result.append(camera);
    }
    return result;
}

ORVOPreviewNetworkPolicy effectivePreviewPolicy(
    const QList<LiveCamera>& live, const LiveEditTimeline& timeline, const QString& storedRaw, const QDateTime& now)
{
    // Unknown text becomes automatic here, before the capabilities are weighed, so a bad setting
    // cannot stop the resolution.
    const ORVOPreviewNetworkPolicy stored
        = previewNetworkPolicyFromRawValue(storedRaw).value_or(ORVOPreviewNetworkPolicy::automatic);
    QList<PreviewCapabilities> capabilities;
    for (const LiveCamera& camera : policyCameras(live, timeline, now))
        capabilities.append(camera.previewCapabilities);
    return effective(stored, capabilities);
}

std::optional<LiveCamera> selectedCamera(const QList<LiveCamera>& live, const LiveEditTimeline& timeline)
{
    if (!timeline.previewCameraID)
        return std::nullopt;
    for (const LiveCamera& camera : live) {
        if (holdsID(timeline.previewCameraID, camera.id))
            return camera;
    }
    return std::nullopt;
}

QString defaultTakeID(const QDateTime& now)
{
    const QDateTime local = now.toLocalTime();
    const QDate date = local.date();
    const QTime time = local.time();
    char buffer[48];
    // Zero padding keeps names in time order when sorted as text: 9 March 2025, 07:05:02 gives
    // "take-20250309-070502". snprintf also bounds the write to the buffer.
    std::snprintf(buffer, sizeof buffer, "take-%04d%02d%02d-%02d%02d%02d", date.year(), date.month(), date.day(),
        time.hour(), time.minute(), time.second());
    return QString::fromLatin1(buffer);
}

void synchronizeCameras(const QList<LiveCamera>& live, const QDateTime& now, LiveEditTimeline& timeline,
    QList<AudioChannelState>& audioChannels)
{
    QList<LiveCamera> candidates;
    for (const LiveCamera& camera : live) {
        if (!isDirectorRole(camera))
            candidates.append(camera);
    }

    // Only an unset Preview is filled. One whose camera went offline or left the list keeps its
    // id, so a brief dropout does not move the operator to another camera.
    if (!timeline.previewCameraID) {
        const auto firstOnline = std::find_if(
            candidates.begin(), candidates.end(), [&](const LiveCamera& camera) { return camera.isOnline(now); });
        if (firstOnline != candidates.end())
            timeline.selectPreview(firstOnline->id);
    }

    QList<AudioChannelState> rebuilt;
    rebuilt.reserve(candidates.size());
    for (const LiveCamera& camera : candidates) {
        // Strips are matched by id, so settings survive a rename or a new list order. Strips of
        // cameras no longer listed are not carried over, and a camera that returns later starts
        // with a fresh one.
        const auto existing = std::find_if(audioChannels.begin(), audioChannels.end(),
            [&](const AudioChannelState& channel) { return text::textEquals(channel.id, camera.id); });
        rebuilt.append(existing != audioChannels.end() ? *existing : AudioChannelState::forCamera(camera));
    }
    // Replaced only after the loop, because the loop still searches the old strips.
    audioChannels = std::move(rebuilt);
}

QSet<QString> selectedPreviewCameraIDs(const LiveEditTimeline& timeline, ORVOPreviewNetworkPolicy effectivePolicy)
{
    QSet<QString> ids;
    // With A on Preview and B on Program this gives {A}; the performance policy below widens it to
    // {A, B}. Program stands in only when Preview is empty, and the set folds the same id on both
    // into one stream.
    if (timeline.previewCameraID)
        ids.insert(*timeline.previewCameraID);
    else if (timeline.programCameraID)
        ids.insert(*timeline.programCameraID);
    if (effectivePolicy == ORVOPreviewNetworkPolicy::performance5GHz) {
        if (timeline.previewCameraID)
            ids.insert(*timeline.previewCameraID);
        if (timeline.programCameraID)
            ids.insert(*timeline.programCameraID);
    }
    return ids;
}

} // namespace orvo::director
