#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>

#include <optional>

namespace orvo {

// Longest datagram, probe reply or reply packet the live link reads.
inline constexpr qsizetype maximumDatagramSize = 8192;
// Camera ids are 1 to 128 UTF-8 bytes.
inline constexpr qsizetype maximumCameraIDBytes = 128;

// One decoded camera datagram or identity-probe reply: the envelope, with the
// ordering keys kept raw for the snapshot ordering to judge.
struct LiveCameraPacket {
    QString type; // "announce" or "status", lower-cased
    QString sender;
    QJsonObject payload;
    // Present when the envelope has the key, whatever it holds (null too).
    std::optional<QJsonValue> sessionID;
    std::optional<QJsonValue> sequence;
    std::optional<QJsonValue> sentMs;

    bool hasSessionID() const { return sessionID.has_value(); }
    bool hasSequence() const { return sequence.has_value(); }
    bool hasSentMs() const { return sentMs.has_value(); }

    // The payload's "id" when that is a string, else the sender: the key of
    // all per-camera state.
    QString cameraID() const;
};

// Why bytes are not a camera packet (for the diagnostic line of a drop).
enum class PacketRejection {
    tooLong,
    notAnObject,
    version,
    type,
    payload,
    sender,
    senderMismatch,
};

const char* describe(PacketRejection rejection);

// The camera packet in `bytes`, or no value when an envelope rule fails: at
// most 8,192 bytes of a JSON object whose "v" is exactly 1, whose "type" is
// "announce" or "status" in any letter case, with a "payload" object and a
// sender of 1 to 128 UTF-8 bytes ("sender", else the payload's "id"); when
// both are strings they must name the same camera.
std::optional<LiveCameraPacket> decodePacket(const QByteArray& bytes, PacketRejection* rejection = nullptr);

} // namespace orvo
