/*
 * Decides whether a byte-range request may be sent and whether its reply can be accepted,
 * reporting a refusal by throwing. checkedRangeRequest comes first and yields the normalised
 * digest that the later identity checks compare against. checkRangeReply repeats the head check,
 * so it can judge a complete reply by itself.
 */
#include "transfer/RangeReplyRules.h"

#include "transfer/TransferProtocol.h"
#include "transfer/TransferProtocolError.h"

namespace orvo::rangereply {

namespace {

[[noreturn]] void fail(const char* message)
{
    throw TransferProtocolError::invalid(QString::fromUtf8(message));
}

} // namespace

QString checkedRangeRequest(qint64 start, qint64 end, qint64 expectedTotal, const QString& expectedSHA256)
{
    // The end is inclusive: for a total of 100, 0-99 passes and 0-100 fails. An empty file has no
    // valid range.
    if (start < 0 || end < start || end >= expectedTotal)
        fail("Requested byte range is invalid.");
    // end - start cannot overflow here: 0 <= start <= end.
    if (end - start >= TransferProtocol::chunkSize)
        fail("Requested byte range exceeds the 8 MiB transfer limit.");
    const QString digest = TransferProtocol::normalizedSHA256(expectedSHA256);
    if (!TransferProtocol::isValidSHA256(digest))
        fail("Catalog SHA-256 is invalid.");
    return digest;
}

void checkRangeReplyHead(const HttpReply& reply, qint64 start, qint64 end, qint64 expectedTotal)
{
    // A failure that came after a status was received is not thrown here; checkRangeReply raises
    // it once the head has passed.
    if (reply.isCancelled() || (reply.failure && reply.status == 0))
        throw *reply.failure;
    if (reply.status == 0)
        fail("File server returned no HTTP response.");
    if (reply.status != 206)
        throw TransferProtocolError::http(reply.status);
    const auto acceptRanges = reply.header("accept-ranges");
    if (!acceptRanges || acceptRanges->toLower() != "bytes")
        fail("File server did not confirm byte-range support.");
    const auto contentRange = reply.header("content-range");
    // An unparsable header gives an empty optional, which differs from the expected range and so
    // fails here too.
    if (!contentRange
        || TransferProtocol::parseContentRange(QString::fromLatin1(*contentRange))
            != TransferProtocol::ContentRange{start, end, expectedTotal})
        fail("File server returned the wrong byte range.");
}

bool identityHeadersMatch(const HttpReply& reply, const QString& expectedDigest)
{
    const auto sha256 = reply.header("x-orvo-sha256");
    const auto etag = reply.header("etag");
    // The comparison is exact, so expectedDigest must already be normalised. A missing header or
    // an ETag without a valid digest counts as no match.
    return sha256 && TransferProtocol::normalizedSHA256(QString::fromLatin1(*sha256)) == expectedDigest && etag
        && TransferProtocol::normalizedETagDigest(QString::fromLatin1(*etag)) == expectedDigest;
}

void checkRangeReply(
    const HttpReply& reply, qint64 start, qint64 end, qint64 expectedTotal, const QString& expectedDigest)
{
    checkRangeReplyHead(reply, start, end, expectedTotal);
    // A time-out or a reset while the body was coming is the transport's
    // failure; only a body the phone ended early is the wrong length.
    if (reply.failure && !reply.bodyCutShort)
        throw *reply.failure;
    // Both ends are included: 100-199 is 100 bytes.
    const qint64 length = end - start + 1;
    if (!reply.bodyComplete || reply.bodyOverflowed || reply.bodyBytes != length
        || reply.announcedLength != reply.bodyBytes)
        fail("Downloaded chunk length does not match the requested range.");
    if (!identityHeadersMatch(reply, expectedDigest))
        fail("File identity headers do not match the catalog.");
}

} // namespace orvo::rangereply
