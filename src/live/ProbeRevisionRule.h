#pragma once

#include <QtGlobal>

#include <optional>

namespace orvo {

// How a probe's reply is judged, from the camera's last accepted UDP
// snapshot: a camera never heard over UDP may start or switch its session
// from a probe; one heard before the probe started is held to what UDP
// established; one heard after the probe started already has a fresher
// snapshot than the probe's, which is dropped.
enum class ProbeJudgement {
    withPermissions, // session switch and legacy reset allowed
    withoutPermissions,
    drop,
};

// `lastUDPRevision`: the UDP revision recorded for the camera, if any;
// `probeStartRevision`: the UDP revision when the probe started.
ProbeJudgement probeJudgement(std::optional<quint64> lastUDPRevision, quint64 probeStartRevision);

} // namespace orvo
