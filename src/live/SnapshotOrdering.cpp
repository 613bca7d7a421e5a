/*
 * Finds or makes the order record of a packet's camera and lets that record judge the packet.
 * m_orders and m_keys hold the same canonical keys and must change together, since only m_keys
 * knows which camera was added first.
 */
#include "live/SnapshotOrdering.h"

#include "model/Text.h"

namespace orvo {

SnapshotOrdering::Decision SnapshotOrdering::accept(
    const LiveCameraPacket& packet, double nowMs, bool allowSessionSwitch, bool allowLegacyReset)
{
    Decision decision;
    const QString cameraID = packet.cameraID();
    const qsizetype bytes = text::utf8Length(cameraID);
    if (bytes < 1 || bytes > maximumCameraIDBytes)
        return decision;
    const QString key = text::canonicalKey(cameraID);
    auto it = m_orders.find(key);
    if (it == m_orders.end()) {
        // Room is made before the new key is added, so the count never exceeds 128.
        if (m_keys.size() >= maximumTrackedPeers) {
            const QString oldest = m_keys.takeFirst();
            m_orders.remove(oldest);
            decision.evictedCamera = oldest;
        }
        m_keys.append(key);
        it = m_orders.insert(key, PeerSnapshotOrder{});
    }
    decision.accepted = it->accept(packet, nowMs, allowSessionSwitch, allowLegacyReset);
    return decision;
}

// The pointer goes into m_orders, so a later accept() that adds or evicts a camera may invalidate
// it.
const PeerSnapshotOrder* SnapshotOrdering::record(const QString& cameraID) const
{
    const auto it = m_orders.constFind(text::canonicalKey(cameraID));
    return it == m_orders.constEnd() ? nullptr : &it.value();
}

} // namespace orvo
