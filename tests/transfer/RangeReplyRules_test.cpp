/*
 * Tests the two ends of a ranged file download: checkedRangeRequest, which judges a range before
 * it is asked for, and checkRangeReply, which judges the headers and body that came back.
 * goodReply answers one fixed range correctly; rows of the reply table damage a new copy of it and
 * compare the resulting error text. Rows with several faults pin the order of the checks. Errors
 * of the connection appear with "transport: " in front, which keeps them apart from replies that
 * break the protocol.
 */
#include "transfer/RangeReplyRules.h"
#include "transfer/TransferProtocolError.h"

#include "ErrorText.h"

#include <gtest/gtest.h>

#include <functional>

using namespace orvo;
using orvo::test::protocolErrorText;

namespace {

const QString kDigest = QStringLiteral("9f86d081884c7d659a2feaa0c55ad015a3bf4f1b2b0b822cd15d6c15b0f00a08");

// A correct reply for bytes 100..199 of a 1000-byte file.
HttpReply goodReply()
{
    HttpReply reply;
    reply.status = 206;
    // Header names are in lower case, and the rows must use the same spelling to replace or remove
    // one. The digest is given twice, by itself and inside the ETag, and both are checked.
    reply.headers = {{"accept-ranges", "bytes"}, {"content-range", "bytes 100-199/1000"},
        {"x-orvo-sha256", kDigest.toLatin1()}, {"etag", "\"sha256:" + kDigest.toLatin1() + "\""}};
    // Both ends of the range count, so 199 - 100 + 1 makes 100 bytes. Received and announced
    // length both have to equal that.
    reply.bodyBytes = 100;
    reply.announcedLength = 100;
    reply.bodyComplete = true;
    return reply;
}

} // namespace

// A request passes through three checks in turn: the range itself, its size, then the digest.
TEST(RangeReplyRules, RequestChecksBeforeSending)
{
    const QString invalid = QStringLiteral("Requested byte range is invalid.");
    const QString tooLong = QStringLiteral("Requested byte range exceeds the 8 MiB transfer limit.");
    const QString digest = QStringLiteral("Catalog SHA-256 is invalid.");
    struct Case {
        // Offsets of the first and last byte, both included, and the size of the file.
        qint64 start, end, total;
        QString sha;
        QString expected;
    };
    // The largest total must work without overflow: asking for all of it is too long, while its
    // last byte alone is a valid range.
    const qint64 max = std::numeric_limits<qint64>::max();
    // The limit is 8388608 bytes. Bytes 0 to 8388607 are exactly that many and pass; an end of
    // 8388608 makes one more and fails. In a file of 1000 bytes the last valid offset is 999.
    const Case cases[] = {
        {0, 8388607, 9000000, kDigest, QStringLiteral("<ok>")},
        {0, 8388608, 9000000, kDigest, tooLong},
        {999, 999, 1000, kDigest, QStringLiteral("<ok>")},
        {999, 1000, 1000, kDigest, invalid},
        {-1, 10, 1000, kDigest, invalid},
        {10, 9, 1000, kDigest, invalid},
        {0, max - 1, max, kDigest, tooLong},
        {max - 1, max - 1, max, kDigest, QStringLiteral("<ok>")},
        {5, 1, 2, QStringLiteral("x"), invalid}, // range before size
        {0, 8388608, 9000000, QStringLiteral("x"), tooLong}, // size before digest
        {0, 10, 1000, kDigest.left(63), digest},
        {0, 10, 1000, kDigest.toUpper().insert(2, QLatin1Char(':')), QStringLiteral("<ok>")},
    };
    for (const Case& c : cases) {
        // These rows have no name, so the range itself marks a failing one.
        SCOPED_TRACE(testing::Message() << c.start << "-" << c.end << "/" << c.total);
        EXPECT_EQ(
            protocolErrorText([&] { rangereply::checkedRangeRequest(c.start, c.end, c.total, c.sha); }), c.expected);
    }
    // On success the digest comes back in lower case, whatever the case it was passed in.
    EXPECT_EQ(rangereply::checkedRangeRequest(0, 1, 2, kDigest.toUpper()), kDigest);
}

// The order is status, Accept-Ranges, Content-Range, body, then file identity. A failure that left
// no reply at all comes before these.
TEST(RangeReplyRules, ReplyChecksInOrder)
{
    const QString ranges = QStringLiteral("File server did not confirm byte-range support.");
    const QString wrongRange = QStringLiteral("File server returned the wrong byte range.");
    const QString length = QStringLiteral("Downloaded chunk length does not match the requested range.");
    const QString identity = QStringLiteral("File identity headers do not match the catalog.");
    using Edit = std::function<void(HttpReply&)>;
    struct Case {
        const char* name;
        Edit edit;
        QString expected;
    };
    // Has the length and digits of a real digest, so it is refused for being different and not for
    // being malformed.
    const QByteArray other = QByteArray(64, 'a');
    // The body ended after 40 of its 100 bytes, in the way `kind` says.
    const auto breakOff = [](HttpReply& r, TransportError::Kind kind, bool cutShort) {
        // All variants record the same text as their failure. With cutShort set the result is the
        // length error; without it the recorded transport error is passed on.
        r.bodyBytes = 40;
        r.bodyComplete = false;
        r.bodyCutShort = cutShort;
        r.failure = TransportError(kind, QStringLiteral("stalled"));
    };
    // Lambdas with [&] refer to breakOff and other, which live until the test ends and so outlast
    // the table.
    const Case cases[] = {
        {"good", [](HttpReply&) {}, QStringLiteral("<ok>")},
        {"no HTTP reply", [](HttpReply& r) { r.status = 0; }, QStringLiteral("File server returned no HTTP response.")},
        {"200 with the whole file", [](HttpReply& r) { r.status = 200; },
            QStringLiteral("Transfer server returned HTTP 200.")},
        {"302",
            [](HttpReply& r) {
                r.status = 302;
                // With the headers gone as well, the status message proves that the status is
                // judged before them.
                r.headers.clear();
            },
            QStringLiteral("Transfer server returned HTTP 302.")},
        {"Accept-Ranges Bytes", [](HttpReply& r) { r.headers["accept-ranges"] = "Bytes"; }, QStringLiteral("<ok>")},
        {"Accept-Ranges none", [](HttpReply& r) { r.headers["accept-ranges"] = "none"; }, ranges},
        {"Accept-Ranges list", [](HttpReply& r) { r.headers["accept-ranges"] = "bytes, bytes"; }, ranges},
        {"Accept-Ranges missing", [](HttpReply& r) { r.headers.remove("accept-ranges"); }, ranges},
        {"Accept-Ranges before Content-Range",
            [](HttpReply& r) {
                r.headers.remove("accept-ranges");
                r.headers.remove("content-range");
            },
            ranges},
        {"Content-Range missing", [](HttpReply& r) { r.headers.remove("content-range"); }, wrongRange},
        {"Content-Range other total", [](HttpReply& r) { r.headers["content-range"] = "bytes 100-199/1001"; },
            wrongRange},
        {"Content-Range other start", [](HttpReply& r) { r.headers["content-range"] = "bytes 99-199/1000"; },
            wrongRange},
        {"Content-Range malformed", [](HttpReply& r) { r.headers["content-range"] = "bytes=100-199/1000"; },
            wrongRange},
        {"Content-Range in capitals", [](HttpReply& r) { r.headers["content-range"] = "BYTES 100-199/1000"; },
            QStringLiteral("<ok>")},
        {"short body",
            [](HttpReply& r) {
                // Body and announced length agree with each other at 99, but the range asked for
                // 100, so agreement between the two is not enough.
                r.bodyBytes = 99;
                r.announcedLength = 99;
            },
            length},
        {"no announced length", [](HttpReply& r) { r.announcedLength = -1; }, length},
        {"announced length differs", [](HttpReply& r) { r.announcedLength = 101; }, length},
        {"body cut off past its range", [](HttpReply& r) { r.bodyOverflowed = true; }, length},
        {"body broke off", [](HttpReply& r) { r.bodyComplete = false; }, length},
        {"body cut short by the phone", [&](HttpReply& r) { breakOff(r, TransportError::Kind::connection, true); },
            length},
        {"body stalled", [&](HttpReply& r) { breakOff(r, TransportError::Kind::timedOut, false); },
            QStringLiteral("transport: stalled")},
        {"connection reset in the body", [&](HttpReply& r) { breakOff(r, TransportError::Kind::connection, false); },
            QStringLiteral("transport: stalled")},
        {"session ended in the body", [&](HttpReply& r) { breakOff(r, TransportError::Kind::cancelled, false); },
            QStringLiteral("transport: stalled")},
        {"head before a stalled body",
            [&](HttpReply& r) {
                breakOff(r, TransportError::Kind::timedOut, false);
                // The body has stalled too, but a wrong head is reported before the failure in the
                // body.
                r.headers.remove("content-range");
            },
            wrongRange},
        {"no reply at all",
            [](HttpReply& r) {
                r = HttpReply();
                // The failure is what separates this from the row that just sets the status to 0:
                // here the transport error is passed on, there a message about the missing
                // response results.
                r.failure = TransportError(TransportError::Kind::connection, QStringLiteral("refused"));
            },
            QStringLiteral("transport: refused")},
        {"length before identity",
            [](HttpReply& r) {
                r.announcedLength = -1;
                // The missing ETag would be an identity error, but the length is checked before
                // it.
                r.headers.remove("etag");
            },
            length},
        {"X-ORVO-SHA256 missing", [](HttpReply& r) { r.headers.remove("x-orvo-sha256"); }, identity},
        {"X-ORVO-SHA256 other", [&](HttpReply& r) { r.headers["x-orvo-sha256"] = other; }, identity},
        {"X-ORVO-SHA256 capitals with colons",
            [](HttpReply& r) { r.headers["x-orvo-sha256"] = kDigest.toUpper().toLatin1().insert(4, ':'); },
            QStringLiteral("<ok>")},
        {"ETag missing", [](HttpReply& r) { r.headers.remove("etag"); }, identity},
        {"ETag weak quoted capitals",
            [](HttpReply& r) { r.headers["etag"] = "W/\"SHA256:" + kDigest.toUpper().toLatin1() + "\""; },
            QStringLiteral("<ok>")},
        {"ETag other digest", [&](HttpReply& r) { r.headers["etag"] = "sha256:" + other; }, identity},
        {"ETag without prefix", [](HttpReply& r) { r.headers["etag"] = "\"" + kDigest.toLatin1() + "\""; }, identity},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new reply for each row, so that removed headers are back for the next.
        HttpReply reply = goodReply();
        c.edit(reply);
        // The arguments have to describe the same range, file size and digest as goodReply, or the
        // unedited row would fail.
        EXPECT_EQ(protocolErrorText([&] { rangereply::checkRangeReply(reply, 100, 199, 1000, kDigest); }), c.expected);
    }
}
