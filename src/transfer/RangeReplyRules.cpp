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

void checkRangeReply(
    const HttpReply& reply, qint64 start, qint64 end, qint64 expectedTotal, const QString& expectedDigest)
{
    if (reply.status == 0)
        fail("File server returned no HTTP response.");
    if (reply.status != 206)
        throw TransferProtocolError::http(reply.status);
    const auto acceptRanges = reply.header("accept-ranges");
    if (!acceptRanges || acceptRanges->toLower() != "bytes")
        fail("File server did not confirm byte-range support.");
    const auto contentRange = reply.header("content-range");
    if (!contentRange
        || TransferProtocol::parseContentRange(QString::fromLatin1(*contentRange))
            != TransferProtocol::ContentRange{start, end, expectedTotal})
        fail("File server returned the wrong byte range.");
    const qint64 length = end - start + 1;
    if (!reply.bodyComplete || reply.bodyOverflowed || reply.body.size() != length
        || reply.announcedLength != reply.body.size())
        fail("Downloaded chunk length does not match the requested range.");
    const auto sha256 = reply.header("x-orvo-sha256");
    const auto etag = reply.header("etag");
    if (!sha256 || TransferProtocol::normalizedSHA256(QString::fromLatin1(*sha256)) != expectedDigest || !etag
        || TransferProtocol::normalizedETagDigest(QString::fromLatin1(*etag)) != expectedDigest)
        fail("File identity headers do not match the catalog.");
}

} // namespace orvo::rangereply
