#pragma once

#include "director/AudioChannelState.h"
#include "director/LiveEditTimeline.h"
#include "live/ORVOPreviewNetworkPolicy.h"
#include "model/LiveCamera.h"

#include <QDateTime>
#include <QList>
#include <QSet>
#include <QString>

#include <optional>

// The Director window's rules over the live camera list, as pure functions of
// (live list, edit-decision log, stored policy, now). `live` is the list as
// the live discovery publishes it, sorted by name.
namespace orvo::director {

// Role "DIRECTOR" after upper-casing, untrimmed.
bool isDirectorRole(const LiveCamera& camera);

// The cameras the wall may show: Director-role cameras dropped, online ones
// first, then by name (localized, case-insensitive; ties keep list order).
QList<LiveCamera> cameraWallCameras(const QList<LiveCamera>& live, const QDateTime& now);
// The online members of the wall, in wall order.
QList<LiveCamera> onlineCameras(const QList<LiveCamera>& live, const QDateTime& now);
// The online cameras of the list on Preview or Program, any role, in list order.
QList<LiveCamera> policyCameras(const QList<LiveCamera>& live, const LiveEditTimeline& timeline, const QDateTime& now);
// The stored policy (unknown text counts as automatic) resolved against the
// capabilities of policyCameras; never automatic.
ORVOPreviewNetworkPolicy effectivePreviewPolicy(
    const QList<LiveCamera>& live, const LiveEditTimeline& timeline, const QString& storedRaw, const QDateTime& now);
// The listed camera on Preview, any role, online or not.
std::optional<LiveCamera> selectedCamera(const QList<LiveCamera>& live, const LiveEditTimeline& timeline);

// "take-" and the local time of `now` as yyyyMMdd-HHmmss, in ASCII digits.
QString defaultTakeID(const QDateTime& now);

// Puts the first online non-Director camera on an empty Preview (a Preview
// already set is never replaced; Program is never touched) and rebuilds the
// audio strips: one per non-Director camera in list order, an existing strip
// kept as it is, a new camera given a fresh one.
void synchronizeCameras(const QList<LiveCamera>& live, const QDateTime& now, LiveEditTimeline& timeline,
    QList<AudioChannelState>& audioChannels);

// The cameras that get a selected-profile stream: Preview, else Program;
// under performance5GHz both.
QSet<QString> selectedPreviewCameraIDs(const LiveEditTimeline& timeline, ORVOPreviewNetworkPolicy effectivePolicy);

} // namespace orvo::director
