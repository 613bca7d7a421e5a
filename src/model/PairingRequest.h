#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QString>

namespace orvo {

class JsonObjectReader;

// Body of the pairing POST.
struct PairingRequest {
    qint64 schemaVersion = 1;
    QString requestId;
    QString collectorId;
    QString collectorName;
    QString pairingCode;
    QString certificateSHA256;

    static PairingRequest fromJson(const JsonObjectReader& reader);
    QJsonObject toJson() const;

    static PairingRequest decode(const QByteArray& bytes);
    // Compact JSON, as sent on the wire.
    QByteArray encode() const;

    friend bool operator==(const PairingRequest&, const PairingRequest&) = default;
};

} // namespace orvo
