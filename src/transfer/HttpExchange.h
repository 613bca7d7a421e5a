#pragma once

#include "transfer/TransportError.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QPair>
#include <QUrl>

#include <memory>
#include <optional>

namespace orvo {

class HttpBodySink;

// True when `value` can stand in a header line as it is: no CR, LF, NUL or
// other control character (a horizontal tab is allowed). Session ids and
// tokens come from the phone, and one holding a line break would otherwise
// add header lines of the phone's choosing to every request.
inline bool isHeaderFieldValue(const QByteArray& value)
{
    for (const char c : value) {
        const auto byte = static_cast<unsigned char>(c);
        if ((byte < 0x20 && byte != '\t') || byte == 0x7f)
            return false;
    }
    return true;
}

// One request on a pinned session.
struct HttpRequest {
    QByteArray method = "GET";
    QUrl url;
    QList<QPair<QByteArray, QByteArray>> headers;
    QByteArray body;
    // The reply body is preallocated to this length and cut off as soon as
    // it grows past it; -1: up to the session's reply limit.
    qint64 expectedBodyBytes = -1;
    // A reply with another status is not read past its headers.
    int acceptedStatus = 200;
    // Takes the body of a reply with the accepted status as it arrives, in
    // place of HttpReply::body; none: the body is kept in memory.
    std::shared_ptr<HttpBodySink> bodySink;
};

// What came back. An HTTP status means an HTTP reply, even when the body
// then broke off; without one, `failure` says what went wrong.
struct HttpReply {
    int status = 0;
    // Final reply's headers: names lower-cased, values without surrounding
    // blanks, repeated names joined by ", ".
    QHash<QByteArray, QByteArray> headers;
    QByteArray body; // empty when a sink took the body
    qint64 bodyBytes = 0; // body bytes received, kept in `body` or passed to the sink
    qint64 announcedLength = -1; // Content-Length, -1 when none was given
    bool bodyComplete = false; // the transfer ended normally
    bool bodyOverflowed = false; // the body grew past its expected length and was cut off
    // The phone closed the connection before the announced end of the body
    // (`failure` says so too); a time-out or a reset is not a cut.
    bool bodyCutShort = false;
    std::optional<TransportError> failure;

    bool isCancelled() const { return failure && failure->kind() == TransportError::Kind::cancelled; }
    std::optional<QByteArray> header(const QByteArray& lowerCaseName) const
    {
        const auto it = headers.constFind(lowerCaseName);
        return it == headers.constEnd() ? std::nullopt : std::optional<QByteArray>(*it);
    }
};

} // namespace orvo
