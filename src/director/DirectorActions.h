#pragma once

#include "director/DirectorTransition.h"
#include "model/LiveCamera.h"

#include <QImage>
#include <QString>

#include <optional>

namespace orvo {

class DirectorWindowState;

// What the Director window's controls do, and the camera answers its views
// need, over one window's state. Each control that changes the edit-decision
// log copies it, applies one operation and stores it back in one step.
namespace director {

// The six camera lookups on the window's live list and preview store, now.
QString cameraName(const DirectorWindowState& state, const std::optional<QString>& id);
std::optional<QImage> previewImage(const DirectorWindowState& state, const std::optional<QString>& id);
qint64 previewRotation(const DirectorWindowState& state, const std::optional<QString>& id);
QString previewAspect(const DirectorWindowState& state, const std::optional<QString>& id);
bool cameraIsOnline(const DirectorWindowState& state, const std::optional<QString>& id);
bool cameraIsRecording(const DirectorWindowState& state, const std::optional<QString>& id);

// Whether CUT and FADE are enabled now.
bool canTake(const DirectorWindowState& state);

// CUT or FADE: on acceptance the store's activity log gains
// "Director CUT to <camera> at <take>."; a refusal changes and logs nothing.
bool perform(DirectorWindowState& state, DirectorTransition transition);

// A marker in the log; an accepted one shows the Edits tab. Nothing is
// written to the activity log.
bool addMarker(DirectorWindowState& state);

// A click on a wall tile: that camera goes on Preview, session or not.
void selectPreview(DirectorWindowState& state, const QString& cameraID);

// Start: the store prepares (or selects) the take named in the take field;
// when it accepts, the plan is ready, the log starts and the activity log
// gains "Started Director edit log <take>.". A refusal is the store's to
// report and leaves the session idle.
bool startSession(DirectorWindowState& state);

} // namespace director
} // namespace orvo
