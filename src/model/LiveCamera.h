#pragma once

#include "model/PreviewCapabilities.h"
#include "model/PreviewTransportStatus.h"

#include <QDateTime>
#include <QString>

#include <optional>

namespace orvo {

// The latest status of one live camera; identified by `id`.
struct LiveCamera {
    static constexpr double offlineAfter = 6.5; // seconds
    static constexpr double forgetAfter = 30.0; // seconds

    QString id;
    QString name;
    QString role;
    QString host;
    bool recording = false;
    qint64 recordingSinceMs = 0;
    QString takeId;
    std::optional<qint64> battery;
    std::optional<double> freeGB;
    double leftDB = 0;
    double rightDB = 0;
    qint64 channels = 0;
    QString quality;
    QString aspect;
    qint64 previewRotation = 0;
    QDateTime lastSeen;
    PreviewCapabilities previewCapabilities;
    PreviewTransportStatus previewTransport;

    // Heard less than 6.5 s before `now`; a lastSeen in the future counts as
    // online. A camera never heard (null lastSeen) is offline.
    bool isOnline(const QDateTime& now) const;
    // The same test against the real wall clock; code with an injected clock
    // passes its own `now`.
    bool isOnline() const { return isOnline(QDateTime::currentDateTimeUtc()); }
    // Silent for 30 s or more; a camera never heard (null lastSeen) is expired.
    bool isExpired(const QDateTime& now) const;
    bool displaysRecording(const QDateTime& now) const { return isOnline(now) && recording; }

    friend bool operator==(const LiveCamera&, const LiveCamera&) = default;
};

} // namespace orvo
