/*
 * Takes a snapshot of the watched values and compares two snapshots to decide which reactions are
 * due. The caller keeps the earlier snapshot and runs the returned actions in list order. Nothing
 * is merged, so an action can occur more than once.
 */
#include "director/DirectorWatchedValues.h"

namespace orvo {

DirectorWatchedValues DirectorWatchedValues::of(
    const QList<LiveCamera>& cameras, quint64 livenessTick, const LiveEditTimeline& timeline, const QString& policyRaw)
{
    DirectorWatchedValues values;
    values.cameras = cameras;
    values.livenessTick = livenessTick;
    values.previewCameraID = timeline.previewCameraID;
    values.programCameraID = timeline.programCameraID;
    values.policyRaw = policyRaw;
    // The three lists run parallel to the cameras, so reordering the same cameras also changes
    // cameraIDs and counts as a difference.
    for (const LiveCamera& camera : cameras) {
        values.cameraIDs.append(camera.id);
        values.capabilities.append(camera.previewCapabilities);
        values.transports.append(camera.previewTransport);
    }
    return values;
}

QList<DirectorWatchedValues::Action> DirectorWatchedValues::actionsFor(
    const DirectorWatchedValues& before, const DirectorWatchedValues& after)
{
    QList<Action> actions;
    // Comes first so that the later actions work on the timeline as the camera synchronisation
    // leaves it.
    if (before.cameraIDs != after.cameraIDs)
        actions.append(Action::synchronizeCameras);
    if (before.cameras != after.cameras)
        actions.append(Action::updatePreviews);
    if (before.livenessTick != after.livenessTick)
        actions.append(Action::updatePreviews);
    if (before.previewCameraID != after.previewCameraID)
        actions.append(Action::synchronizePreviewProfiles);
    // A take that swaps Preview and Program changes both ids, so the list then holds
    // synchronizePreviewProfiles twice.
    if (before.programCameraID != after.programCameraID)
        actions.append(Action::synchronizePreviewProfiles);
    if (before.capabilities != after.capabilities)
        actions.append(Action::synchronizePreviewProfiles);
    if (before.transports != after.transports)
        actions.append(Action::synchronizePreviewProfiles);
    if (before.policyRaw != after.policyRaw)
        actions.append(Action::synchronizePreviewProfiles);
    return actions;
}

} // namespace orvo
