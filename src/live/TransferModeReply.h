#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QString>

#include <optional>

namespace orvo {

// A datagram that has the form of a camera's answer to a Transfer Mode
// command: "TRANSFER_MODE_PENDING" or "TRANSFER_MODE_ACK".
struct TransferModeReply {
    QString sender; // the replying camera's id
    QJsonObject payload;
};

// The reply in `datagram`, or no value when it is not one: at most 8,192
// bytes of a JSON object whose "v" is exactly 1, whose "type" is "command" in
// any letter case, with a "sender" of 1 to 128 UTF-8 bytes and a "payload"
// object holding one of the two actions (exact case) and a "requestId" of 1
// to 64 UTF-8 bytes.
std::optional<TransferModeReply> decodeTransferModeResponse(const QByteArray& datagram);

} // namespace orvo
