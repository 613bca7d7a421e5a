#pragma once

#include "model/LiveCamera.h"

#include <QDateTime>
#include <QJsonObject>
#include <QString>

namespace orvo {

// The record that an accepted camera payload makes. Each key is read
// leniently: a key that is missing or holds the wrong kind of value keeps
// the previous record's field, or gets its default for a camera seen for the
// first time. `host` and `lastSeen` always come from the arguments.
LiveCamera mergedCameraStatus(const LiveCamera* previous, const QString& sender, const QString& host,
    const QJsonObject& payload, const QDateTime& now);

// The camera id of a payload: its "id" when that is a string, else the
// sender.
QString payloadCameraID(const QString& sender, const QJsonObject& payload);

} // namespace orvo
