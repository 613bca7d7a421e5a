/*
 * Decides whether a camera packet may follow those already accepted. Packets with a session are
 * ordered by sequence number, packets without one by send time, and both numbers are read by
 * integer. The state changes only on acceptance, so a refused packet leaves no trace.
 */
#include "live/PeerSnapshotOrder.h"

#include "model/UUIDText.h"

#include <QVariant>

#include <cmath>

namespace orvo {

namespace {

constexpr double largestExactInteger = 9007199254740991.0; // 2^53 - 1

} // namespace

std::optional<double> PeerSnapshotOrder::integer(const std::optional<QJsonValue>& value)
{
    if (!value || !value->isDouble())
        return std::nullopt;
    double number = 0;
    if (value->toVariant().typeId() == QMetaType::LongLong) {
        const qint64 exact = value->toInteger();
        if (exact < 0 || exact > static_cast<qint64>(largestExactInteger))
            return std::nullopt;
        number = static_cast<double>(exact);
    } else {
        number = value->toDouble();
        // A fraction such as 5.5 fails the trunc test, and NaN or infinity fails isfinite.
        if (!std::isfinite(number) || std::trunc(number) != number || number < 0 || number > largestExactInteger)
            return std::nullopt;
    }
    return number;
}

bool PeerSnapshotOrder::accept(
    const LiveCameraPacket& packet, double nowMs, bool allowSessionSwitch, bool allowLegacyReset)
{
    if (packet.hasSessionID()) {
        if (!packet.hasSequence())
            return false;
        if (!packet.sessionID->isString() || !isStandardUUIDText(packet.sessionID->toString()))
            return false;
        const std::optional<double> seq = integer(packet.sequence);
        if (!seq)
            return false;
        // Lower case makes the same UUID match in session and retired however the sender writes
        // it.
        const QString s = packet.sessionID->toString().toLower();
        if (retired.contains(s))
            return false;
        if (session == s) {
            // With highest at 7, sequence 7 is refused as a repeat and 9 is accepted, so gaps are
            // allowed.
            if (*seq <= highest)
                return false;
            highest = *seq;
            lastAccepted = nowMs;
            return true;
        }
        if (!allowSessionSwitch)
            return false;
        if (session) {
            // Late packets of the session being left must not switch back to it. A seventeenth
            // entry pushes out the oldest; the set and the list have to change together.
            retired.insert(*session);
            retiredOrder.append(*session);
            if (retiredOrder.size() > maximumRetiredSessions)
                retired.remove(retiredOrder.takeFirst());
        }
        session = s;
        highest = *seq;
        lastAccepted = nowMs;
        return true;
    }

    // Once a session has been accepted, packets without one are refused.
    if (packet.hasSequence() || session)
        return false;
    if (packet.hasSentMs()) {
        const std::optional<double> sent = integer(packet.sentMs);
        if (!sent)
            return false;
        // An equal send time passes. After a permitted reset, legacySent drops to the lower value
        // and ordering continues from there.
        const bool accepted = *sent >= legacySent || (allowLegacyReset && nowMs - lastAccepted > legacyResetIntervalMs);
        if (!accepted)
            return false;
        legacySent = *sent;
        lastAccepted = nowMs;
        return true;
    }
    if (!allowLegacyReset)
        return false;
    lastAccepted = nowMs;
    return true;
}

} // namespace orvo
