#pragma once

#include "transfer/HttpExchange.h"

#include <QString>

// The pure checks of one verified byte-range request.
namespace orvo::rangereply {

// Before anything is sent. Returns the normalised expected digest; throws
// TransferProtocolError.
QString checkedRangeRequest(qint64 start, qint64 end, qint64 expectedTotal, const QString& expectedSHA256);

// The reply of a range request that produced an HTTP status; throws
// TransferProtocolError at the first failing check.
void checkRangeReply(
    const HttpReply& reply, qint64 start, qint64 end, qint64 expectedTotal, const QString& expectedDigest);

} // namespace orvo::rangereply
