#pragma once

#include "live/LiveCameraPacket.h"
#include "live/PeerSnapshotOrder.h"

#include <QHash>
#include <QString>

#include <list>
#include <optional>

namespace orvo {

// The ordering state of every camera heard, bounded to 128 cameras: adding
// one more forgets the camera heard longest ago. Every step is O(1).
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

    qsizetype trackedCount() const { return m_orders.size(); }
    // The record of a camera id, if it is tracked.
    const PeerSnapshotOrder* record(const QString& cameraID) const;

private:
    struct Tracked {
        PeerSnapshotOrder order;
        std::list<QString>::iterator heard; // place in m_heard
    };

    QHash<QString, Tracked> m_orders; // by canonical camera id
    std::list<QString> m_heard; // canonical camera ids, heard longest ago first
};

} // namespace orvo
