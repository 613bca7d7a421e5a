#pragma once

#include "model/LiveCamera.h"

#include <QDateTime>
#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QString>

#include <map>
#include <optional>

namespace orvo {

// The live camera list: at most one record per camera id, sorted by name
// (case-insensitive, locale-aware), a camera updated later standing after
// the cameras whose names compare equal to its own. It holds at most
// `maximumCameras`; a new camera at the limit pushes out the one updated
// longest ago.
//
// A camera's place is found by binary search on (name, update order), so an
// update costs O(log n) name comparisons and nothing is sorted again. A
// record whose place holds is replaced where it stands; one that moves (a new
// name, an equal name after it) is taken out and put in again.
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
    struct Entry {
        quint64 order = 0; // update order; larger is later
        QString name;
        QDateTime lastSeen;
    };

    // Index in m_cameras of the record with this name and update order.
    qsizetype indexOf(const QString& name, quint64 order) const;
    // Index where a record updated now with `name` goes.
    qsizetype insertionIndex(const QString& name) const;
    void removeAt(qsizetype index, const QString& key);

    QList<LiveCamera> m_cameras;
    QList<quint64> m_orders; // update order of each record of m_cameras
    QHash<QString, Entry> m_entries; // by canonical camera id
    std::map<quint64, QString> m_byOrder; // canonical camera id by update order
    quint64 m_nextOrder = 0;
};

} // namespace orvo
