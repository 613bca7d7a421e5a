/*
 * Converts the pairing reply between JSON bytes and its record, with every field required.
 * Decoding parses first and reads second; a failure at either step throws JsonDecodeError, whose
 * message names a path and not a value, so the bearer token stays out of it.
 */
#include "model/PairingResponse.h"

#include "model/JsonReader.h"
#include "model/JsonWriter.h"

namespace orvo {

PairingResponse PairingResponse::fromJson(const JsonObjectReader& r)
{
    // expiresAt stays plain text and schemaVersion may be any whole 64-bit number; neither is
    // interpreted here.
    return PairingResponse{
        .schemaVersion = r.int64(QStringLiteral("schemaVersion")),
        .deviceId = r.string(QStringLiteral("deviceId")),
        .sessionId = r.string(QStringLiteral("sessionId")),
        .bearerToken = r.string(QStringLiteral("bearerToken")),
        .expiresAt = r.string(QStringLiteral("expiresAt")),
        .scopes = r.stringList(QStringLiteral("scopes")),
        .certificateSHA256 = r.string(QStringLiteral("certificateSHA256")),
        .foregroundOnly = r.flag(QStringLiteral("foregroundOnly")),
    };
}

QJsonObject PairingResponse::toJson() const
{
    return JsonObjectWriter()
        .set(QStringLiteral("schemaVersion"), schemaVersion)
        .set(QStringLiteral("deviceId"), deviceId)
        .set(QStringLiteral("sessionId"), sessionId)
        .set(QStringLiteral("bearerToken"), bearerToken)
        .set(QStringLiteral("expiresAt"), expiresAt)
        .set(QStringLiteral("scopes"), scopes)
        .set(QStringLiteral("certificateSHA256"), certificateSHA256)
        .set(QStringLiteral("foregroundOnly"), foregroundOnly)
        .object();
}

PairingResponse PairingResponse::decode(const QByteArray& bytes)
{
    return fromJson(JsonObjectReader::parseDocument(bytes));
}

QByteArray PairingResponse::encode() const
{
    // The bytes include the bearer token in clear text.
    return json::encodeCompact(toJson());
}

} // namespace orvo
