#pragma once

#include "live/LiveCameraPacket.h"

#include <QJsonValue>
#include <QList>
#include <QSet>
#include <QString>

#include <limits>
#include <optional>

namespace orvo {

// The ordering state of one camera: whether a packet is newer than every
// packet already accepted from it. With a session the sequence must grow
// strictly and an abandoned session never comes back while remembered;
// without one the send time must not go back, except after a silence.
struct PeerSnapshotOrder {
    static constexpr qsizetype maximumRetiredSessions = 16;
    // Silence (strictly more, on the ordering clock) after which a sender
    // without a session may start again from a lower send time.
    static constexpr double legacyResetIntervalMs = 6500;

    std::optional<QString> session; // lower-case UUID text
    double highest = -1; // highest sequence number of the current session
    QSet<QString> retired;
    QList<QString> retiredOrder; // oldest first
    double legacySent = -1; // highest "sentMs" accepted without a session
    double lastAccepted = -std::numeric_limits<double>::infinity(); // ordering clock, ms

    // Judges `packet` at `nowMs` of the monotonic ordering clock and records
    // it when accepted. A new session replaces the current one only with
    // allowSessionSwitch; a lower send time or a packet without one passes
    // only with allowLegacyReset.
    bool accept(const LiveCameraPacket& packet, double nowMs, bool allowSessionSwitch, bool allowLegacyReset);

    // A sequence number or send time: an integral JSON number (not a boolean)
    // from 0 to 2^53 - 1, which a double holds exactly.
    static std::optional<double> integer(const std::optional<QJsonValue>& value);

    friend bool operator==(const PeerSnapshotOrder&, const PeerSnapshotOrder&) = default;
};

} // namespace orvo
