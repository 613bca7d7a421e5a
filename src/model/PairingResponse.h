#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QString>
#include <QStringList>

namespace orvo {

class JsonObjectReader;

// The phone's pairing reply. `bearerToken` is a secret: never log or show it.
struct PairingResponse {
    qint64 schemaVersion = 0;
    QString deviceId;
    QString sessionId;
    QString bearerToken;
    QString expiresAt;
    QStringList scopes;
    QString certificateSHA256;
    bool foregroundOnly = false;

    static PairingResponse fromJson(const JsonObjectReader& reader);
    QJsonObject toJson() const;

    static PairingResponse decode(const QByteArray& bytes);
    QByteArray encode() const;

    friend bool operator==(const PairingResponse&, const PairingResponse&) = default;
};

} // namespace orvo
