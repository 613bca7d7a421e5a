#pragma once

#include "director/DirectorTransition.h"
#include "director/LiveEditTimeline.h"
#include "model/LiveCamera.h"

#include <QDateTime>
#include <QList>
#include <QString>

#include <optional>

namespace orvo::director {

// CUT and FADE are enabled while the session runs, the Preview camera is
// online, and Preview and Program hold different cameras (an empty Program
// counts as different).
bool canTake(const LiveEditTimeline& timeline, const QList<LiveCamera>& cameras, const QDateTime& now);

// Runs a CUT (0 s) or a FADE (`fadeDuration`) on a copy of `timeline` and
// stores the copy back. For an accepted take returns the activity line,
// "Director CUT to <camera> at <take>.", naming the camera now on Program
// and the take field's text exactly as typed; nothing for a refusal, which
// leaves the log unchanged.
std::optional<QString> perform(LiveEditTimeline& timeline, DirectorTransition transition, double fadeDuration,
    const QList<LiveCamera>& cameras, const QString& plannedTakeID, const QDateTime& now);

// The activity line of a started session: "Started Director edit log <take>.".
QString sessionStartedLine(const QString& plannedTakeID);

} // namespace orvo::director
