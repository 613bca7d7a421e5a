/*
 * Converts the pairing request between its record and JSON bytes. Decoding parses the document and
 * then reads the fields; encoding builds the object and then prints it compactly. All six fields
 * are required, so the writer puts out every key, even for empty strings.
 */
#include "model/PairingRequest.h"

#include "model/JsonReader.h"
#include "model/JsonWriter.h"

namespace orvo {

PairingRequest PairingRequest::fromJson(const JsonObjectReader& r)
{
    // Only types are checked: a schemaVersion of 2 decodes as readily as 1, and the default of 1
    // applies just to requests built in code.
    return PairingRequest{
        .schemaVersion = r.int64(QStringLiteral("schemaVersion")),
        .requestId = r.string(QStringLiteral("requestId")),
        .collectorId = r.string(QStringLiteral("collectorId")),
        .collectorName = r.string(QStringLiteral("collectorName")),
        .pairingCode = r.string(QStringLiteral("pairingCode")),
        .certificateSHA256 = r.string(QStringLiteral("certificateSHA256")),
    };
}

QJsonObject PairingRequest::toJson() const
{
    return JsonObjectWriter()
        .set(QStringLiteral("schemaVersion"), schemaVersion)
        .set(QStringLiteral("requestId"), requestId)
        .set(QStringLiteral("collectorId"), collectorId)
        .set(QStringLiteral("collectorName"), collectorName)
        .set(QStringLiteral("pairingCode"), pairingCode)
        .set(QStringLiteral("certificateSHA256"), certificateSHA256)
        .object();
}

PairingRequest PairingRequest::decode(const QByteArray& bytes)
{
    return fromJson(JsonObjectReader::parseDocument(bytes));
}

QByteArray PairingRequest::encode() const
{
    return json::encodeCompact(toJson());
}

} // namespace orvo
