#pragma once

#include "transfer/HttpExchange.h"

#include <QString>

// The pure checks of one verified byte-range request.
namespace orvo::rangereply {

// Before anything is sent. Returns the normalised expected digest; throws
// TransferProtocolError.
QString checkedRangeRequest(qint64 start, qint64 end, qint64 expectedTotal, const QString& expectedSHA256);

// What a reply is judged on before its body is read: an HTTP reply, status
// 206, "Accept-Ranges" and "Content-Range". Throws TransferProtocolError,
// or the transport failure of a request that got no reply or was
// cancelled.
void checkRangeReplyHead(const HttpReply& reply, qint64 start, qint64 end, qint64 expectedTotal);

// Whether both identity headers name the expected digest.
bool identityHeadersMatch(const HttpReply& reply, const QString& expectedDigest);

// The whole reply once its body has ended, check by check in order: the
// head, then a body that stalled or broke off in a reset (its transport
// failure), then the body's length (a body the phone cut short fails here)
// and last the identity headers. Throws the first failure.
void checkRangeReply(
    const HttpReply& reply, qint64 start, qint64 end, qint64 expectedTotal, const QString& expectedDigest);

} // namespace orvo::rangereply
