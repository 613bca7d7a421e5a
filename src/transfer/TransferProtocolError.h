#pragma once

#include "model/OrvoError.h"

#include <QString>

namespace orvo {

// The error of the secure transfer subsystem: either `invalid` with a fixed
// message, or `http` with the status code that the phone answered.
class TransferProtocolError : public OrvoError {
public:
    enum class Kind { invalid, http };

    static TransferProtocolError invalid(const QString& message);
    static TransferProtocolError http(int statusCode);

    Kind kind() const noexcept { return m_kind; }
    // The `invalid` message; empty for `http`.
    const QString& message() const noexcept { return m_invalidMessage; }
    // The `http` status; 0 for `invalid`.
    int statusCode() const noexcept { return m_statusCode; }

    bool isTransportOrProtocolFailure() const noexcept override { return true; }

    friend bool operator==(const TransferProtocolError& a, const TransferProtocolError& b)
    {
        return a.m_kind == b.m_kind && a.m_invalidMessage == b.m_invalidMessage && a.m_statusCode == b.m_statusCode;
    }

private:
    TransferProtocolError(Kind kind, QString description, QString invalidMessage, int statusCode);

    Kind m_kind;
    QString m_invalidMessage;
    int m_statusCode;
};

} // namespace orvo
