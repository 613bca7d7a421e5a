#pragma once

#include "director/LiveEditTimeline.h"
#include "model/LiveCamera.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace orvo {

// What a Director window watches, and what it does when a watched value
// changes. The live discovery republishes its list on every liveness tick
// even when nothing changed, so each action runs only when its own value
// really differs from the one seen before.
struct DirectorWatchedValues {
    enum class Action { synchronizeCameras, updatePreviews, synchronizePreviewProfiles };

    QStringList cameraIDs;
    QList<LiveCamera> cameras;
    quint64 livenessTick = 0;
    std::optional<QString> previewCameraID;
    std::optional<QString> programCameraID;
    QList<PreviewCapabilities> capabilities;
    QList<PreviewTransportStatus> transports;
    QString policyRaw;

    static DirectorWatchedValues of(const QList<LiveCamera>& cameras, quint64 livenessTick,
        const LiveEditTimeline& timeline, const QString& policyRaw);

    // The actions the changes from `before` to `after` call for: one per
    // changed value, in the order of the watch table (camera ids, records,
    // tick, Preview, Program, capabilities, transports, policy).
    static QList<Action> actionsFor(const DirectorWatchedValues& before, const DirectorWatchedValues& after);

    friend bool operator==(const DirectorWatchedValues&, const DirectorWatchedValues&) = default;
};

} // namespace orvo
