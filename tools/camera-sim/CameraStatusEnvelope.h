#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>

#include <optional>

namespace orvo::camerasim {

// The ordering keys a camera puts on its status packets.
enum class OrderingKeys {
    session, // "sessionId" and "seq"
    legacy, // "sentMs" only
    none, // neither
};

// One camera status packet (datagram or identity reply body) as a phone
// writes it.
struct CameraStatusEnvelope {
    QString type = QStringLiteral("status");
    std::optional<QString> sender; // left out when empty
    QJsonObject payload;
    OrderingKeys ordering = OrderingKeys::session;
    QString sessionID;
    qint64 sequence = 0;
    qint64 sentMs = 0;
    // Bytes of padding in the payload ("pad"), to make a datagram oversized.
    qsizetype padding = 0;
    // "v" other than 1 and similar envelope damage.
    QJsonValue version = 1;

    QByteArray encoded() const;
};

// A Transfer Mode reply datagram of a camera.
struct TransferModeReplyEnvelope {
    QString type = QStringLiteral("command");
    QString sender; // the camera id
    QString action; // "TRANSFER_MODE_PENDING" or "TRANSFER_MODE_ACK"
    QString requestID;
    std::optional<QString> target; // the collector id
    std::optional<QJsonValue> accepted;
    std::optional<QString> error;
    qint64 sentMs = 0;

    QByteArray encoded() const;
};

} // namespace orvo::camerasim
