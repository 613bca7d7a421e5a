/*
 * Connects the window's controls to the pure camera and switcher rules by supplying the window's
 * list, clock and stored frames. Edits run as a function passed to the window state, whose result
 * tells the caller whether the operation was accepted. Follow-up effects such as logging or
 * changing tabs come after that answer, so a refused edit leaves none behind.
 */
#include "director/DirectorActions.h"

#include "director/CameraLookups.h"
#include "director/DirectorLogging.h"
#include "director/DirectorWindowState.h"
#include "director/SwitcherRules.h"
#include "live/PreviewStreamSource.h"
#include "store/AppStore.h"

namespace orvo::director {

QString cameraName(const DirectorWindowState& state, const std::optional<QString>& id)
{
    return cameraName(state.liveCameras(), id, state.now());
}

std::optional<QImage> previewImage(const DirectorWindowState& state, const std::optional<QString>& id)
{
    const PreviewStreamSource& previews = state.previews();
    return previewImage(state.liveCameras(), id, state.now(), previews.selectedFrames(), previews.wallFrames());
}

qint64 previewRotation(const DirectorWindowState& state, const std::optional<QString>& id)
{
    return previewRotation(state.liveCameras(), id);
}

QString previewAspect(const DirectorWindowState& state, const std::optional<QString>& id)
{
    return previewAspect(state.liveCameras(), id);
}

bool cameraIsOnline(const DirectorWindowState& state, const std::optional<QString>& id)
{
    return cameraIsOnline(state.liveCameras(), id, state.now());
}

bool cameraIsRecording(const DirectorWindowState& state, const std::optional<QString>& id)
{
    return cameraIsRecording(state.liveCameras(), id, state.now());
}

bool canTake(const DirectorWindowState& state)
{
    return canTake(state.timeline(), state.liveCameras(), state.now());
}

bool perform(DirectorWindowState& state, DirectorTransition transition)
{
    // Time, fade length and take name are read before the edit starts, so the operation works with
    // one fixed set of values.
    const QDateTime now = state.now();
    const double fade = state.fadeDuration();
    const QString take = state.plannedTakeID();
    // The edit returns the activity line for an accepted transition and an empty optional for a
    // refused one, so the result is both verdict and message.
    const std::optional<QString> line = state.editTimeline([&](LiveEditTimeline& timeline) {
        return perform(timeline, transition, fade, state.liveCameras(), take, now);
    });
    if (!line) {
        qCDebug(lcDirector) << "refused" << rawValue(transition);
        return false;
    }
    state.store().log(*line);
    return true;
}

bool addMarker(DirectorWindowState& state)
{
    const QDateTime now = state.now();
    // The timeline may refuse the marker; the tab changes only on acceptance.
    const bool accepted = state.editTimeline([&](LiveEditTimeline& timeline) { return timeline.addMarker(now); });
    if (accepted)
        state.setInspectorTab(DirectorInspectorTab::edits);
    return accepted;
}

void selectPreview(DirectorWindowState& state, const QString& cameraID)
{
    state.editTimeline([&](LiveEditTimeline& timeline) { timeline.selectPreview(cameraID); });
}

bool startSession(DirectorWindowState& state)
{
    const QString take = state.plannedTakeID();
    // The store must accept the take before anything else changes; returning here leaves plan
    // state and timeline as they were.
    if (!state.store().prepareDirectorTake(take)) {
        qCDebug(lcDirector) << "the store refused the Director take";
        return false;
    }
    state.setPlanState(DirectorPlanState::planned);
    // The time is read after the store has prepared the take, so elapsed times in the log do not
    // include that work.
    const QDateTime now = state.now();
    state.editTimeline([&](LiveEditTimeline& timeline) { timeline.start(now); });
    // Uses the name captured at the top, so the logged take is the one the store accepted.
    state.store().log(sessionStartedLine(take));
    return true;
}

} // namespace orvo::director
