/*
 * Keeps camera records sorted by name while also tracking how recently each was updated. Two
 * parallel lists hold the records and their update numbers, a map from canonical id to entry finds
 * a record's name and number, and a map ordered by update number gives the oldest and newest. Each
 * change has to touch all four together, because lookups go from the entry to a list position by
 * binary search.
 */
#include "live/CameraList.h"

#include "live/CameraStatusIngest.h"
#include "live/LiveCameraPacket.h"
#include "model/Text.h"

namespace orvo {

namespace {

int compareNames(const QString& a, const QString& b)
{
    return text::Collation::compare(a, b);
}

} // namespace

// Binary search on the pair of name and update number, since names may repeat. With A/5, B/2, B/7,
// looking for B/7 tries index 1, moves right because 2 < 7, and ends at index 2.
qsizetype CameraList::indexOf(const QString& name, quint64 order) const
{
    qsizetype low = 0;
    qsizetype high = m_cameras.size();
    while (low < high) {
        const qsizetype middle = low + (high - low) / 2;
        const int byName = compareNames(m_cameras.at(middle).name, name);
        if (byName < 0 || (byName == 0 && m_orders.at(middle) < order))
            low = middle + 1;
        else
            high = middle;
    }
    if (low < m_orders.size() && m_orders.at(low) == order)
        return low;
    // Only reached when the collation changed since the list was built.
    return m_orders.indexOf(order);
}

// Finds the position after all equal names. A new record carries the highest update number, so
// equal names stay in ascending number order, as indexOf needs.
qsizetype CameraList::insertionIndex(const QString& name) const
{
    qsizetype low = 0;
    qsizetype high = m_cameras.size();
    while (low < high) {
        const qsizetype middle = low + (high - low) / 2;
        if (compareNames(m_cameras.at(middle).name, name) <= 0)
            low = middle + 1;
        else
            high = middle;
    }
    return low;
}

void CameraList::removeAt(qsizetype index, const QString& key)
{
    m_cameras.removeAt(index);
    m_orders.removeAt(index);
    const Entry entry = m_entries.take(key);
    m_byOrder.erase(entry.order);
}

bool CameraList::ingest(const QString& sender, const QString& host, const QJsonObject& payload, const QDateTime& now)
{
    const QString id = payloadCameraID(sender, payload);
    const qsizetype bytes = text::utf8Length(id);
    // The limit counts UTF-8 bytes, not characters; a refused id leaves the list unchanged.
    if (bytes < 1 || bytes > maximumCameraIDBytes)
        return false;
    const QString key = text::canonicalKey(id);
    const auto known = m_entries.constFind(key);
    const qsizetype index = known == m_entries.cend() ? -1 : indexOf(known->name, known->order);
    LiveCamera updated = mergedCameraStatus(index < 0 ? nullptr : &m_cameras.at(index), sender, host, payload, now);
    const quint64 order = ++m_nextOrder;
    // Built before `updated` is moved into the list, which would leave its name unusable.
    const Entry entry{order, updated.name, updated.lastSeen};

    if (index >= 0) {
        m_byOrder.erase(known->order);
        // The newest update goes after every name that compares equal, so the
        // record stays where it is unless a later record follows with an equal
        // or smaller name, or an earlier one has a greater name.
        const bool stays
            = (index + 1 == m_cameras.size() || compareNames(updated.name, m_cameras.at(index + 1).name) < 0)
            && (index == 0 || compareNames(m_cameras.at(index - 1).name, updated.name) <= 0);
        if (stays) {
            m_cameras[index] = std::move(updated);
            m_orders[index] = order;
            m_entries.insert(key, entry);
            m_byOrder.emplace(order, key);
            return true;
        }
        m_cameras.removeAt(index);
        m_orders.removeAt(index);
    } else if (m_cameras.size() >= maximumCameras) {
        // A copy, because removeAt erases the map node that holds this key.
        const QString oldest = m_byOrder.begin()->second;
        const Entry& evicted = m_entries[oldest];
        removeAt(indexOf(evicted.name, evicted.order), oldest);
    }
    // Searched only after the removals above, which shift positions.
    const qsizetype to = insertionIndex(updated.name);
    m_cameras.insert(to, std::move(updated));
    m_orders.insert(to, order);
    m_entries.insert(key, entry);
    m_byOrder.emplace(order, key);
    return true;
}

bool CameraList::remove(const QString& cameraID)
{
    const QString key = text::canonicalKey(cameraID);
    const auto known = m_entries.constFind(key);
    if (known == m_entries.cend())
        return false;
    removeAt(indexOf(known->name, known->order), key);
    return true;
}

bool CameraList::removeExpired(const QDateTime& now)
{
    // Compacts both lists in place, keeping their order: if only the second of three records has
    // expired, the third moves to index 1 and both lists shrink to 2.
    qsizetype kept = 0;
    for (qsizetype i = 0; i < m_cameras.size(); ++i) {
        if (m_cameras.at(i).isExpired(now)) {
            const Entry entry = m_entries.take(text::canonicalKey(m_cameras.at(i).id));
            m_byOrder.erase(entry.order);
            continue;
        }
        if (kept != i) {
            m_cameras[kept] = std::move(m_cameras[i]);
            m_orders[kept] = m_orders.at(i);
        }
        ++kept;
    }
    const qsizetype removed = m_cameras.size() - kept;
    if (removed == 0)
        return false;
    m_cameras.resize(kept);
    m_orders.resize(kept);
    return true;
}

std::optional<QDateTime> CameraList::newestLastSeen() const
{
    if (m_byOrder.empty())
        return std::nullopt;
    // The time held by the last ingested record, which is not compared with the others' times.
    return m_entries.value(m_byOrder.rbegin()->second).lastSeen;
}

} // namespace orvo
