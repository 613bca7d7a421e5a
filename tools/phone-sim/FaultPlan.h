#pragma once

#include <QByteArray>

#include <optional>

namespace orvo::phonesim {

// The exchanges of the paired protocol, for addressing faults.
enum class Route { pairing, catalog, file, sessionEnd };

// How one reply header is sent: as the phone would, left out, or replaced.
struct HeaderFault {
    bool omit = false;
    std::optional<QByteArray> value;
};

// Faults of any reply on a route. Several may be combined; they apply in the
// order of the fields.
struct ReplyFault {
    bool closeWithoutReply = false; // read the request, then hang up
    bool hold = false; // hold before the reply until releaseHeld()
    std::optional<int> status; // answer this status with an empty body
    std::optional<QByteArray> redirectTo; // answer 302 with this Location
    std::optional<QByteArray> authenticate; // answer 401 with this WWW-Authenticate challenge
    std::optional<qint64> holdAfterBodyBytes; // send this many body bytes, then hold
    std::optional<qint64> dropAfterBodyBytes; // send this many body bytes, then hang up
    // Send this many body bytes, then reset the connection (no TLS close).
    std::optional<qint64> resetAfterBodyBytes;
};

// Faults particular to file range replies.
struct RangeFault {
    bool ignoreRange = false; // answer 200 with the whole file
    HeaderFault acceptRanges;
    HeaderFault contentRange;
    HeaderFault sha256; // "X-ORVO-SHA256"
    HeaderFault etag;
    HeaderFault contentLength; // omit: the body ends when the connection closes
    qint64 bodyLengthDelta = 0; // send (and announce) this many bytes more or fewer
    bool chunked = false; // chunked framing, no announced length
    std::optional<qint64> corruptByteAt; // flip one body byte at this offset of the range
    // Flip the lowest bit of the file's byte at this offset, in whichever
    // range holds it.
    std::optional<qint64> flipBitAtFileOffset;
};

} // namespace orvo::phonesim
