#include "live/CameraList.h"

#include "live/CameraStatusIngest.h"
#include "live/LiveCameraPacket.h"
#include "model/Text.h"

#include <algorithm>

namespace orvo {

namespace {

int compareNames(const QString& a, const QString& b)
{
    return text::Collation::compare(a, b);
}

} // namespace

qsizetype CameraList::insertionIndex(const QString& name) const
{
    const auto place = std::upper_bound(m_cameras.cbegin(), m_cameras.cend(), name,
        [](const QString& wanted, const LiveCamera& camera) { return compareNames(camera.name, wanted) > 0; });
    return place - m_cameras.cbegin();
}

void CameraList::removeAt(qsizetype index)
{
    m_orderOf.remove(text::canonicalKey(m_cameras.at(index).id));
    m_cameras.removeAt(index);
    m_orders.removeAt(index);
}

bool CameraList::ingest(const QString& sender, const QString& host, const QJsonObject& payload, const QDateTime& now)
{
    const QString id = payloadCameraID(sender, payload);
    const qsizetype bytes = text::utf8Length(id);
    if (bytes < 1 || bytes > maximumCameraIDBytes)
        return false;
    const QString key = text::canonicalKey(id);
    const auto known = m_orderOf.constFind(key);
    const qsizetype index = known == m_orderOf.cend() ? -1 : m_orders.indexOf(*known);
    LiveCamera updated = mergedCameraStatus(index < 0 ? nullptr : &m_cameras.at(index), sender, host, payload, now);
    const quint64 order = ++m_nextOrder;

    if (index >= 0) {
        // The newest update goes after every name that compares equal, so the
        // record stays where it is unless a later record follows with an equal
        // or smaller name, or an earlier one has a greater name.
        const bool stays
            = (index + 1 == m_cameras.size() || compareNames(updated.name, m_cameras.at(index + 1).name) < 0)
            && (index == 0 || compareNames(m_cameras.at(index - 1).name, updated.name) <= 0);
        m_orderOf.insert(key, order);
        if (stays) {
            m_cameras[index] = std::move(updated);
            m_orders[index] = order;
            return true;
        }
        m_cameras.removeAt(index);
        m_orders.removeAt(index);
    } else {
        if (m_cameras.size() >= maximumCameras)
            removeAt(std::min_element(m_orders.cbegin(), m_orders.cend()) - m_orders.cbegin());
        m_orderOf.insert(key, order);
    }
    const qsizetype to = insertionIndex(updated.name);
    m_cameras.insert(to, std::move(updated));
    m_orders.insert(to, order);
    return true;
}

bool CameraList::remove(const QString& cameraID)
{
    const auto known = m_orderOf.constFind(text::canonicalKey(cameraID));
    if (known == m_orderOf.cend())
        return false;
    removeAt(m_orders.indexOf(*known));
    return true;
}

bool CameraList::removeExpired(const QDateTime& now)
{
    qsizetype kept = 0;
    for (qsizetype i = 0; i < m_cameras.size(); ++i) {
        if (m_cameras.at(i).isExpired(now)) {
            m_orderOf.remove(text::canonicalKey(m_cameras.at(i).id));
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
    if (m_orders.isEmpty())
        return std::nullopt;
    return m_cameras.at(std::max_element(m_orders.cbegin(), m_orders.cend()) - m_orders.cbegin()).lastSeen;
}

} // namespace orvo
