/*
 * Turns the bytes of one datagram or probe reply into a LiveCameraPacket, or names the first
 * envelope rule they break. The checks run in a fixed order: size, JSON object, version, type,
 * payload, sender, then agreement between sender and payload id. A packet is handed back only
 * after the last check, so a caller cannot receive a half-filled one.
 */
#include "live/LiveCameraPacket.h"

#include "live/LiveJsonReaders.h"
#include "model/JsonReader.h"
#include "model/Text.h"

namespace orvo {

// A string id wins even when it is empty; an id of another JSON type, or none, falls back to the
// sender.
QString LiveCameraPacket::cameraID() const
{
    const QJsonValue id = payload.value(QLatin1String("id"));
    return id.isString() ? id.toString() : sender;
}

const char* describe(PacketRejection rejection)
{
    switch (rejection) {
    case PacketRejection::tooLong:
        return "longer than 8192 bytes";
    case PacketRejection::notAnObject:
        return "not a JSON object";
    case PacketRejection::version:
        return "wrong version";
    case PacketRejection::type:
        return "not a camera status type";
    case PacketRejection::payload:
        return "no payload object";
    case PacketRejection::sender:
        return "no usable sender";
    case PacketRejection::senderMismatch:
        return "sender differs from the payload id";
    }
    return "rejected";
}

std::optional<LiveCameraPacket> decodePacket(const QByteArray& bytes, PacketRejection* rejection)
{
    // The caller may pass no place for the reason. It is written only on a refusal, so after a
    // success it keeps its earlier value.
    const auto reject = [rejection](PacketRejection why) -> std::optional<LiveCameraPacket> {
        if (rejection)
            *rejection = why;
        return std::nullopt;
    };
    // Tested before parsing, so the JSON parser is not given more than 8192 bytes.
    if (bytes.size() > maximumDatagramSize)
        return reject(PacketRejection::tooLong);
    const std::optional<QJsonObject> envelope = json::parseObject(bytes);
    if (!envelope)
        return reject(PacketRejection::notAnObject);
    if (exactInteger(envelope->value(QLatin1String("v"))) != 1)
        return reject(PacketRejection::version);
    const QJsonValue typeValue = envelope->value(QLatin1String("type"));
    if (!typeValue.isString())
        return reject(PacketRejection::type);
    const QString type = typeValue.toString().toLower();
    if (type != QLatin1String("announce") && type != QLatin1String("status"))
        return reject(PacketRejection::type);
    const QJsonValue payloadValue = envelope->value(QLatin1String("payload"));
    if (!payloadValue.isObject())
        return reject(PacketRejection::payload);

    LiveCameraPacket packet;
    packet.type = type;
    packet.payload = payloadValue.toObject();
    const std::optional<QString> sender = stringValue(envelope->value(QLatin1String("sender")));
    const std::optional<QString> payloadID = stringValue(packet.payload.value(QLatin1String("id")));
    packet.sender = sender ? *sender : payloadID.value_or(QString());
    // The limit counts UTF-8 bytes, not characters: 65 two-byte letters make 130 bytes and are
    // refused. With neither id present the string is empty, and its length of 0 is refused here
    // too.
    const qsizetype senderBytes = text::utf8Length(packet.sender);
    if (senderBytes < 1 || senderBytes > maximumCameraIDBytes)
        return reject(PacketRejection::sender);
    if (sender && payloadID && !text::textEquals(*sender, *payloadID))
        return reject(PacketRejection::senderMismatch);

    // Looks the key up instead of calling value(), to keep a missing key apart from one that holds
    // null.
    const auto raw = [&](QLatin1String key) -> std::optional<QJsonValue> {
        const auto it = envelope->constFind(key);
        if (it == envelope->constEnd())
            return std::nullopt;
        return it.value();
    };
    packet.sessionID = raw(QLatin1String("sessionId"));
    packet.sequence = raw(QLatin1String("seq"));
    packet.sentMs = raw(QLatin1String("sentMs"));
    return packet;
}

} // namespace orvo
