#pragma once

#include "live/ORVOPreviewClient.h"
#include "live/ORVOPreviewNetworkPolicy.h"
#include "live/ORVOPreviewProfile.h"
#include "model/LiveCamera.h"

#include <QDateTime>
#include <QHash>
#include <QString>

#include <optional>

namespace orvo::director {

// Status rows of the camera inspector, about the Preview camera (`selected`,
// nullptr when Preview is empty or its camera is gone). Each is the first
// matching line of its rule; parts are joined with " • ".

// "Link": the advertised Wi-Fi band and usable rate, else the band the
// transport reports and whether its capacity was measured.
QString selectedLinkStatus(const LiveCamera* selected, const QDateTime& now);
// "Camera": codec, policy and target rates of the advertised transport.
QString advertisedTransportStatus(const LiveCamera* selected, const QDateTime& now);
// "Health": thermal level, delivery-limited clients and pending encodes.
QString previewHealthStatus(const LiveCamera* selected, const QDateTime& now);
// "H.264": whether an H.264 preview is advertised (never switched on).
QString h264Status(const LiveCamera* selected, const QDateTime& now);
// "4K stream": whether the camera offers its full 4K stream.
QString fullStream4KStatus(const LiveCamera* selected, const QDateTime& now);

// "Wall" and "Selected": how the store carries the Preview camera's stream of
// that profile; only the Preview id and the store's maps count.
QString transportStatus(ORVOPreviewProfile profile, const std::optional<QString>& previewID,
    const QHash<QString, ORVOPreviewClient::Transport>& wallTransports,
    const QHash<QString, ORVOPreviewClient::Transport>& selectedTransports);

// The policy the picker shows for the stored text: its policy, or automatic
// for a text that is no raw value.
ORVOPreviewNetworkPolicy storedPolicy(const QString& previewNetworkPolicyRaw);

// Word capitalisation: the first character of every word (words separated
// by white space) upper case, the rest lower case.
QString capitalised(const QString& text);

} // namespace orvo::director
