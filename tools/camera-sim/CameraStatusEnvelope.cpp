/*
 * Builds the JSON text of a simulated camera's packets from plain structs. Each encoder collects
 * its fields into a JSON object, nests the payload inside an envelope and writes it without
 * whitespace. Neither changes the struct, so one value can be encoded repeatedly.
 */
#include "CameraStatusEnvelope.h"

#include <QJsonDocument>

namespace orvo::camerasim {

QByteArray CameraStatusEnvelope::encoded() const
{
    QJsonObject envelope;
    envelope.insert(QStringLiteral("v"), version);
    envelope.insert(QStringLiteral("type"), type);
    if (sender)
        envelope.insert(QStringLiteral("sender"), *sender);
    // Work on a copy, because the padding must not end up in the member payload. With padding 3
    // the body gains "pad":"xxx", so the packet grows by more than the padding count.
    QJsonObject body = payload;
    if (padding > 0)
        body.insert(QStringLiteral("pad"), QString(padding, QLatin1Char('x')));
    envelope.insert(QStringLiteral("payload"), body);
    switch (ordering) {
    case OrderingKeys::session:
        envelope.insert(QStringLiteral("sessionId"), sessionID);
        envelope.insert(QStringLiteral("seq"), sequence);
        break;
    case OrderingKeys::legacy:
        envelope.insert(QStringLiteral("sentMs"), sentMs);
        break;
    case OrderingKeys::none:
        break;
    }
    return QJsonDocument(envelope).toJson(QJsonDocument::Compact);
}

QByteArray TransferModeReplyEnvelope::encoded() const
{
    QJsonObject payload;
    payload.insert(QStringLiteral("action"), action);
    payload.insert(QStringLiteral("requestId"), requestID);
    // An unset optional leaves its key out altogether, while a set but empty string is still
    // written as "".
    if (target)
        payload.insert(QStringLiteral("target"), *target);
    if (accepted)
        payload.insert(QStringLiteral("accepted"), *accepted);
    if (error)
        payload.insert(QStringLiteral("error"), *error);
    QJsonObject envelope;
    envelope.insert(QStringLiteral("v"), 1);
    envelope.insert(QStringLiteral("type"), type);
    envelope.insert(QStringLiteral("sender"), sender);
    envelope.insert(QStringLiteral("sentMs"), sentMs);
    envelope.insert(QStringLiteral("payload"), payload);
    return QJsonDocument(envelope).toJson(QJsonDocument::Compact);
}

} // namespace orvo::camerasim
