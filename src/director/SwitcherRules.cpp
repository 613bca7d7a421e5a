/*
 * Decides whether a take is allowed, runs takes on the edit log and words the activity lines.
 * perform leaves the online check to canTake and goes by the log's own refusals, so a caller that
 * cares about an offline camera asks canTake first.
 */
#include "director/SwitcherRules.h"

#include "director/CameraLookups.h"
#include "model/Text.h"

namespace orvo::director {

bool canTake(const LiveEditTimeline& timeline, const QList<LiveCamera>& cameras, const QDateTime& now)
{
    if (!timeline.isRunning())
        return false;
    if (!cameraIsOnline(cameras, timeline.previewCameraID, now))
        return false;
    // Dereferencing previewCameraID depends on the online check refusing an empty Preview, so this
    // comparison has to stay after it.
    return !timeline.programCameraID || !text::textEquals(*timeline.previewCameraID, *timeline.programCameraID);
}

std::optional<QString> perform(LiveEditTimeline& timeline, DirectorTransition transition, double fadeDuration,
    const QList<LiveCamera>& cameras, const QString& plannedTakeID, const QDateTime& now)
{
    const double duration = transition == DirectorTransition::fade ? fadeDuration : 0.0;
    LiveEditTimeline copy = timeline;
    const bool accepted = copy.take(transition, duration, now);
    timeline = std::move(copy);
    if (!accepted)
        return std::nullopt;
    // Read after the copy is stored: the take has swapped the slots, so Program now holds the
    // former Preview camera.
    return QStringLiteral("Director ") + rawValue(transition) + QStringLiteral(" to ")
        + cameraName(cameras, timeline.programCameraID, now) + QStringLiteral(" at ") + plannedTakeID
        + QLatin1Char('.');
}

QString sessionStartedLine(const QString& plannedTakeID)
{
    return QStringLiteral("Started Director edit log ") + plannedTakeID + QLatin1Char('.');
}

} // namespace orvo::director
