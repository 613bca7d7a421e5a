#pragma once

#include "model/LiveCamera.h"

#include <QDateTime>
#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QString>

#include <optional>

namespace orvo {

// The live camera list: at most one record per camera id, sorted by name
// (case-insensitive, locale-aware), a camera updated later standing after
// the cameras whose names compare equal to its own. It holds at most
// `maximumCameras`; a new camera at the limit pushes out the one updated
// longest ago.
//
// A record is found through its update order (a scan of at most 128
// integers) and a new place by binary search on the name, so an update costs
// O(log n) name comparisons at most and nothing is sorted again. A record
// whose place holds is replaced where it stands; one that moves (a new name,
// an equal name after it) is taken out and put in again.
class CameraList {
public:
    // The snapshot ordering's limit: a camera beyond it would have no record.
    static constexpr qsizetype maximumCameras = 128;

    const QList<LiveCamera>& cameras() const { return m_cameras; }
    qsizetype size() const { return m_cameras.size(); }

    // Merges an accepted payload (mergedCameraStatus) into the camera's
    // record. False, and nothing changed, when the camera id (payload "id",
    // else the sender) is empty or longer than 128 UTF-8 bytes.
    bool ingest(const QString& sender, const QString& host, const QJsonObject& payload, const QDateTime& now);
    // Forgets a camera; false when it is not listed.
    bool remove(const QString& cameraID);
    // Removes the cameras silent for 30 s or more at `now`, keeping the order
    // of the rest; true when one was removed.
    bool removeExpired(const QDateTime& now);
    // lastSeen of the camera updated last: whether any camera is online
    // only depends on it.
    std::optional<QDateTime> newestLastSeen() const;

private:
    // Index where a record updated now with `name` goes.
    qsizetype insertionIndex(const QString& name) const;
    void removeAt(qsizetype index);

    QList<LiveCamera> m_cameras;
    QList<quint64> m_orders; // update order of each record of m_cameras; larger is later
    QHash<QString, quint64> m_orderOf; // update order by canonical camera id
    quint64 m_nextOrder = 0;
};

} // namespace orvo
