#pragma once

#include "model/OrvoError.h"

#include <QString>

namespace orvo {

// A request to a phone failed below HTTP: no connection, a time-out, a TLS
// failure (a certificate that is not the pinned one included) or a session
// that was ended while the request was in flight. No reply status exists.
class TransportError : public OrvoError {
public:
    enum class Kind {
        connection, // could not connect, or the connection broke
        timedOut, // the request or idle time-out elapsed
        certificateRejected, // the phone's certificate is not the pinned one
        tls, // any other TLS failure
        cancelled, // the session was ended or invalidated
        other,
    };

    TransportError(Kind kind, QString message);

    Kind kind() const noexcept { return m_kind; }
    bool isTransportOrProtocolFailure() const noexcept override { return true; }

private:
    Kind m_kind;
};

} // namespace orvo
