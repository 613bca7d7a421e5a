#pragma once

#include "CameraStatusEnvelope.h"

#include <QJsonObject>
#include <QJsonValue>
#include <QString>

#include <optional>

namespace orvo::camerasim {

// Damage a camera can do to its status datagrams, one fault per send in the
// order scripted.
enum class DatagramFault {
    duplicate, // the datagram goes out twice
    reorder, // held back and sent after the next datagram
    sessionSwitch, // a new session starts with this datagram, its sequence from 0
    oversize, // padded beyond 8,192 bytes
    badEnvelope, // "v" is 2
};

// How a camera answers Transfer Mode commands on its UDP port.
enum class TransferReplyFault {
    none,
    wrongRequestID, // echoes another request id
    wrongSender, // names another camera as its sender
    wrongTarget, // names another collector as its target
    fromOtherAddress, // sent from the camera's alternate address
};

struct TransferModeScript {
    bool autoReply = true; // answer every command as it arrives
    bool sendPending = true; // "TRANSFER_MODE_PENDING" first
    bool sendAck = true; // then "TRANSFER_MODE_ACK"
    std::optional<QJsonValue> accepted = QJsonValue(true); // the ack's "accepted"; no value leaves it out
    std::optional<QString> error; // the ack's "error"
    TransferReplyFault fault = TransferReplyFault::none;
};

// How a camera answers identity probes (TCP request byte 3).
struct IdentityScript {
    enum class Mode {
        reply, // a 4-byte big-endian length and its status packet
        stall, // keep the connection open and say nothing
        hangUp, // close at once
    };
    Mode mode = Mode::reply;
    // Sent in place of the framed status packet (bad lengths, short or
    // undecodable replies, stale snapshots).
    std::optional<QByteArray> rawReply;
};

// One simulated camera: its own address, ports, identity and behaviour.
struct SimulatedCameraConfig {
    QString address = QStringLiteral("127.0.0.2"); // 127.0.0.N, or an address inside a test namespace
    // The camera's UDP port: it sends status from it and receives Transfer
    // Mode commands on it. 0 binds an ephemeral port.
    quint16 udpPort = 45454;
    // Where status datagrams go: the desktop's address, or the group.
    QString destination = QStringLiteral("127.0.0.1");
    quint16 destinationPort = 0; // 0: udpPort
    bool multicast = false; // send to `destination` as a group, out of the camera's own address
    // TCP port of identity probes and previews; 0 binds an ephemeral port.
    quint16 tcpPort = 0;
    int tcpBacklog = 16;
    // Source of replies under TransferReplyFault::fromOtherAddress.
    QString alternateAddress;

    QString id = QStringLiteral("camera-1");
    QString name = QStringLiteral("Camera 1");
    QString role = QStringLiteral("CAMERA");
    QJsonObject status; // further payload keys ("recording", "battery", ...)
    OrderingKeys ordering = OrderingKeys::session;
    bool sendsSender = true; // the envelope names "sender"
    QString type = QStringLiteral("status");

    TransferModeScript transferMode;
    IdentityScript identity;
};

} // namespace orvo::camerasim
