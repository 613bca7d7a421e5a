/*
 * Checks an incoming datagram field by field and returns its sender and payload, or no value at
 * the first check that fails. It judges form only: whether the reply belongs to a request is
 * decided by matchTransferModeReply, which takes the sender and the payload.
 */
#include "live/TransferModeReply.h"

#include "live/TransferModeCommand.h"
#include "model/JsonReader.h"
#include "model/Text.h"

namespace orvo {

namespace {

constexpr qsizetype maximumReplyBytes = 8192;
constexpr qsizetype maximumSenderBytes = 128;

bool hasUtf8LengthWithin(const QString& value, qsizetype maximum)
{
    const qsizetype bytes = text::utf8Length(value);
    return bytes >= 1 && bytes <= maximum;
}

} // namespace

std::optional<TransferModeReply> decodeTransferModeResponse(const QByteArray& datagram)
{
    // Tested before parsing, so an oversized datagram costs no JSON work.
    if (datagram.size() > maximumReplyBytes)
        return std::nullopt;
    const std::optional<QJsonObject> parsed = json::parseObject(datagram);
    if (!parsed)
        return std::nullopt;
    const QJsonObject& envelope = *parsed;

    if (json::exactInt64(envelope.value(QLatin1String("v"))) != 1)
        return std::nullopt;
    // A missing key yields an undefined QJsonValue, so isString() refuses an absent field as well
    // as one of another type.
    const QJsonValue type = envelope.value(QLatin1String("type"));
    if (!type.isString() || type.toString().toLower() != QLatin1String("command"))
        return std::nullopt;
    const QJsonValue sender = envelope.value(QLatin1String("sender"));
    if (!sender.isString() || !hasUtf8LengthWithin(sender.toString(), maximumSenderBytes))
        return std::nullopt;
    const QJsonValue payload = envelope.value(QLatin1String("payload"));
    if (!payload.isObject())
        return std::nullopt;
    const QJsonObject fields = payload.toObject();
    const QJsonValue action = fields.value(QLatin1String("action"));
    if (!action.isString()
        || (action.toString() != QLatin1String("TRANSFER_MODE_PENDING")
            && action.toString() != QLatin1String("TRANSFER_MODE_ACK")))
        return std::nullopt;
    const QJsonValue requestID = fields.value(QLatin1String("requestId"));
    if (!requestID.isString() || !hasUtf8LengthWithin(requestID.toString(), maximumTransferRequestIDBytes))
        return std::nullopt;
    // The whole payload is passed on, including fields not checked here, such as "target",
    // "accepted" and "error".
    return TransferModeReply{sender.toString(), fields};
}

} // namespace orvo
