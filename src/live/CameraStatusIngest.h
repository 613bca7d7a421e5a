#pragma once

#include "model/LiveCamera.h"

#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QString>

#include <optional>

namespace orvo {

// The record that an accepted camera payload makes. Each key is read
// leniently: a key that is missing or holds the wrong kind of value keeps
// the previous record's field, or gets its default for a camera seen for the
// first time. `host` and `lastSeen` always come from the arguments.
LiveCamera mergedCameraStatus(const LiveCamera* previous, const QString& sender, const QString& host,
    const QJsonObject& payload, const QDateTime& now);

// Merges an accepted payload into the camera list: the camera's entry is
// replaced by the merged record, placed by name (stable, case-insensitive,
// after the names that compare equal to its own). False, and nothing
// changed, when the camera id (payload "id", else the sender) is empty or
// longer than 128 UTF-8 bytes.
bool ingestCameraStatus(QList<LiveCamera>& cameras, const QString& sender, const QString& host,
    const QJsonObject& payload, const QDateTime& now);

// Removes the cameras silent for 30 s or more at `now`, keeping the order of
// the rest; true when one was removed.
bool removeExpiredCameras(QList<LiveCamera>& cameras, const QDateTime& now);

// The latest lastSeen of the list, which tells whether any camera is online
// at a given time (online only depends on how recent lastSeen is).
std::optional<QDateTime> newestLastSeen(const QList<LiveCamera>& cameras);

} // namespace orvo
