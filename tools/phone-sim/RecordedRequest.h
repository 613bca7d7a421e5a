#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>

#include <optional>

namespace orvo::phonesim {

// One request as the simulated phone received it. Secrets are redacted:
// "Authorization" reads "Bearer <issued token>" when it carried a token the
// phone issued and "<unknown credentials>" otherwise, and a pairing body's
// "pairingCode" reads "<code>" or "<wrong code>".
struct RecordedRequest {
    QByteArray method;
    QByteArray target;
    QList<QPair<QByteArray, QByteArray>> headers;
    QByteArray body;
    std::optional<QPair<qint64, qint64>> range; // from "Range: bytes=a-b"

    std::optional<QByteArray> header(const QByteArray& name) const
    {
        for (const auto& [key, value] : headers)
            if (key.compare(name, Qt::CaseInsensitive) == 0)
                return value;
        return std::nullopt;
    }
};

} // namespace orvo::phonesim
