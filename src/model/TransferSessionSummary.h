#pragma once

#include <QDateTime>
#include <QString>

namespace orvo {

// What the library window shows of one paired session; identified by
// deviceId.
struct TransferSessionSummary {
    QString deviceId;
    QString deviceName;
    QString sessionId;
    QDateTime expiresAt;
    // Normalised certificate digest (64 lower-case hexadecimal digits).
    QString fingerprint;

    friend bool operator==(const TransferSessionSummary&, const TransferSessionSummary&) = default;
};

} // namespace orvo
