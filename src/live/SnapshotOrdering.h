#pragma once

#include "live/LiveCameraPacket.h"
#include "live/PeerSnapshotOrder.h"

#include <QHash>
#include <QList>
#include <QString>

#include <optional>

namespace orvo {

// The ordering state of every camera heard, bounded to 128 cameras: adding
// one more forgets the camera first added, even when it is still sending.
class SnapshotOrdering {
public:
    static constexpr qsizetype maximumTrackedPeers = 128;

    struct Decision {
        bool accepted = false;
        // Canonical key (text::canonicalKey) of a camera whose record was
        // dropped to make room; per-camera state elsewhere goes with it.
        std::optional<QString> evictedCamera;
    };

    // Judges `packet` by its camera's record, making the record on the
    // camera's first packet (even when that packet is refused). A camera id
    // that is empty or longer than 128 UTF-8 bytes is refused and keeps no
    // state.
    Decision accept(const LiveCameraPacket& packet, double nowMs, bool allowSessionSwitch, bool allowLegacyReset);

    qsizetype trackedCount() const { return m_keys.size(); }
    // The record of a camera id, if it is tracked.
    const PeerSnapshotOrder* record(const QString& cameraID) const;

private:
    QHash<QString, PeerSnapshotOrder> m_orders; // by canonical camera id
    QList<QString> m_keys; // order of first appearance
};

} // namespace orvo
