/*
 * Judges each packet through its camera's own record, found or made under the canonical id. The
 * map and the list hold the same keys, and each record keeps its list position, so refreshing a
 * camera needs no search.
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
        if (m_orders.size() >= maximumTrackedPeers) {
            // The key is moved out before its node goes, because the map entry must still be found
            // by it.
            QString oldest = std::move(m_heard.front());
            m_heard.pop_front();
            m_orders.remove(oldest);
            decision.evictedCamera = std::move(oldest);
        }
        it = m_orders.insert(key, Tracked{PeerSnapshotOrder{}, m_heard.insert(m_heard.end(), key)});
    } else {
        // Splicing relinks the node at the back without copying, so the iterator stored in the
        // record stays valid.
        m_heard.splice(m_heard.end(), m_heard, it->heard);
    }
    decision.accepted = it->order.accept(packet, nowMs, allowSessionSwitch, allowLegacyReset);
    return decision;
}

const PeerSnapshotOrder* SnapshotOrdering::record(const QString& cameraID) const
{
    const auto it = m_orders.constFind(text::canonicalKey(cameraID));
    return it == m_orders.constEnd() ? nullptr : &it->order;
}

} // namespace orvo
