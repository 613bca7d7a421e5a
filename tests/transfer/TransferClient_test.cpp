/*
 * Runs the transfer client against a simulated phone over real TLS connections on loopback
 * addresses. Each test sets up the phone's fault or the client's configuration, pairs, makes
 * requests, and then compares two things: the outcome as one line of text from outcomeOf, and the
 * requests and connections the phone recorded. The second half matters as much as the first, since
 * many rules are about what must not be sent. Configuration changes come before pairing, because
 * pairing is where the client is given it. A moved clock, held replies and a recording writer
 * stand in for expiry, stalls and the disk.
 */
#include "support/AwaitInTest.h"

#include "PhoneSimulator.h"
#include "TlsIdentity.h"

#include "model/DeviceCatalog.h"
#include "model/JsonReader.h"
#include "transfer/AuthenticatedTransferClient.h"
#include "transfer/PinnedHTTPSSession.h"
#include "transfer/RangeWriter.h"
#include "transfer/ResolvedAddressBook.h"
#include "transfer/TransferProtocol.h"
#include "transfer/TransferProtocolError.h"
#include "transfer/TransportError.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <functional>

using namespace orvo;
using namespace orvo::phonesim;
using namespace std::chrono_literals;
using orvo::test::await;

namespace {

using Client = std::shared_ptr<AuthenticatedTransferClient>;

// "invalid: <text>", "http: <text>", "transport <kind>: <text>" or "<ok>".
template <typename Call>
std::string outcomeOf(Call call)
{
    // OrvoError is caught last, so it only gets what the two transfer error types leave, such as a
    // JSON or file error. An exception outside these three passes through and fails the test by
    // itself.
    try {
        call();
    } catch (const TransferProtocolError& error) {
        return (error.kind() == TransferProtocolError::Kind::http ? "http: " : "invalid: ")
            + error.description().toStdString();
    } catch (const TransportError& error) {
        // Indexed by the enum's number, so the names have to stay in the order of
        // TransportError::Kind. Only the kind is returned, because the tests compare with fixed
        // texts such as "transport timedOut".
        static const char* kinds[] = {"connection", "timedOut", "certificateRejected", "tls", "cancelled", "other"};
        return std::string("transport ") + kinds[int(error.kind())];
    } catch (const OrvoError& error) {
        return "other: " + error.description().toStdString();
    }
    return "<ok>";
}

// Builds what outcomeOf returns for a protocol error that is not an HTTP status; the prefix has to
// match the one used there.
std::string invalid(const char* text)
{
    return std::string("invalid: ") + text;
}
// Builds the whole expected line for a refused status: 404 gives "http: Transfer server returned
// HTTP 404."
std::string http(int status)
{
    return "http: Transfer server returned HTTP " + std::to_string(status) + ".";
}

// A clock the test moves by hand.
struct ManualClock {
    // Shared, so that the Clock handed to the client goes on reading the same value: a test that
    // assigns to *clock.now moves the time for a client that is already paired.
    std::shared_ptr<QDateTime> now = std::make_shared<QDateTime>(QDateTime::currentDateTimeUtc());
    Clock clock() const
    {
        auto shared = now;
        // Only the wall clock is under the test's control. The steady clock stays real, so moving
        // the date does not make a time-out pass.
        return Clock{[shared] { return *shared; }, [] { return std::chrono::steady_clock::now(); }};
    }
};

// Gives each test its own phone with one clip and a configuration with short time-outs. Tests edit
// transferConfig first and call pair afterwards, which passes it on to the new client.
class TransferClientTest : public ::testing::Test {
protected:
    TransferClientTest()
    {
        PhoneSimulatorConfig config;
        // Other tests count on this address: the certificate signed by the test authority is
        // issued for it, and the address book test sends an unresolvable host name to it.
        config.address = QStringLiteral("127.0.0.2");
        phone = std::make_unique<PhoneSimulator>(config);
        // The size is 3145733 bytes, a number the "unsatisfied form" case of the range replies
        // repeats as text. The 5 bytes over 3 MiB make the last range shorter than the others.
        phone->addClip(SimulatedClip::generated(QStringLiteral("A001.mov"), 3 * 1024 * 1024 + 5, 7));
        transferConfig.requestTimeout = 5s;
        transferConfig.connectTimeout = 2s;
        transferConfig.clock = clock.clock();
    }

    Client pair(const QString& code = QStringLiteral("123456"))
    {
        return await(AuthenticatedTransferClient::pair(phone->discoveredDevice(), code, QStringLiteral("collector-1"),
            QStringLiteral("Studio"), true, transferConfig));
    }

    // Clears the recorded pairing request, so that the test's own first request is requests()[0].
    // The connection made for pairing still counts in connectionsAccepted().
    Client pairAndForget()
    {
        Client client = pair();
        phone->clearRequests();
        return client;
    }

    // Returns a reference to a copy kept in the fixture. The copies sit in a std::list because its
    // elements stay where they are when more are added, so references from earlier calls remain
    // valid within the test.
    const SimulatedClip& clip() const { return clips.emplace_back(phone->clips().first()); }
    QUrl clipURL() const
    {
        return TransferProtocol::resolvedClipURL(
            QStringLiteral("/orvo/v1/files/") + clip().clipId, clip().clipId, phone->catalogURL(), false);
    }
    QByteArray expectedBytes(qint64 start, qint64 end) const
    {
        // Both ends are included, as in an HTTP Range header: 0 to 9 is 10 bytes.
        QByteArray bytes(end - start + 1, Qt::Uninitialized);
        fillGeneratedBytes(clip().seed, start, bytes.data(), bytes.size());
        return bytes;
    }
    // A range request that the phone holds before answering.
    QCoro::Task<QByteArray> heldRange(const Client& client)
    {
        ReplyFault hold;
        hold.hold = true;
        phone->setReplyFault(Route::file, hold);
        // A QCoro task starts running when it is called, so the request is on its way before the
        // caller awaits the task. This lets a test wait for the phone to hold it and then act on
        // the client.
        return client->fetchRange(clipURL(), 0, 9, clip().sizeBytes, clip().sha256);
    }
    QByteArray fetch(const Client& client, qint64 start, qint64 end)
    {
        return await(client->fetchRange(clipURL(), start, end, clip().sizeBytes, clip().sha256));
    }

    std::unique_ptr<PhoneSimulator> phone;
    ManualClock clock;
    TransferClientConfig transferConfig;
    mutable std::list<SimulatedClip> clips;
};

} // namespace

// Follows one pairing from both ends: what the client keeps from the reply, then each field of the
// request as the phone received it.
TEST_F(TransferClientTest, PairsAndSendsTheRequestTheProtocolDescribes)
{
    DiscoveredDevice device = phone->discoveredDevice();
    device.certificateSHA256 = device.certificateSHA256->toUpper(); // the same pin
    // The code and the name are given in a raw form on purpose. The space and the line break
    // around the code are to be dropped; the name loses its two leading spaces and is cut from 70
    // to 64 characters, which the body is checked for below.
    const Client client = await(AuthenticatedTransferClient::pair(device, QStringLiteral(" 123456\n"),
        QStringLiteral("collector-1"), QStringLiteral("  ") + QString(70, QLatin1Char('n')), true, transferConfig));

    EXPECT_EQ(client->deviceId(), phone->config().deviceId);
    EXPECT_EQ(client->deviceName(), phone->config().serviceName);
    EXPECT_EQ(client->sessionId(), phone->config().sessionId);
    EXPECT_EQ(client->fingerprint(), phone->certificateSHA256());
    EXPECT_EQ(client->catalogURL(), phone->catalogURL());
    // The expiry comes from the phone's reply while the manual clock has stood still since the
    // fixture was made, so the lifetime is checked against a span of seconds and not one exact
    // value.
    const qint64 lifetime = clock.now->secsTo(client->expiresAt());
    EXPECT_GE(lifetime, 890);
    EXPECT_LE(lifetime, 910);
    const TransferSessionSummary summary = client->summary();
    EXPECT_EQ(summary,
        (TransferSessionSummary{client->deviceId(), client->deviceName(), client->sessionId(), client->expiresAt(),
            client->fingerprint()}));

    const auto requests = phone->requests();
    ASSERT_EQ(requests.size(), 1);
    const RecordedRequest& post = requests[0];
    EXPECT_EQ(post.method, "POST");
    EXPECT_EQ(post.target, "/orvo/v1/pair");
    EXPECT_EQ(post.header("Content-Type"), "application/json");
    EXPECT_EQ(post.header("Accept"), "application/json");
    const QJsonObject body = QJsonDocument::fromJson(post.body).object();
    EXPECT_EQ(body.value(QStringLiteral("schemaVersion")).toInt(), 1);
    // The phone records "<code>" for a code that matches and "<wrong code>" for one that does not,
    // so this shows that the trimmed code was accepted.
    EXPECT_EQ(body.value(QStringLiteral("pairingCode")).toString(), QStringLiteral("<code>"));
    EXPECT_EQ(body.value(QStringLiteral("collectorId")).toString(), QStringLiteral("collector-1"));
    EXPECT_EQ(body.value(QStringLiteral("collectorName")).toString(), QString(64, QLatin1Char('n')));
    EXPECT_EQ(body.value(QStringLiteral("certificateSHA256")).toString(), phone->certificateSHA256());
    const QString requestId = body.value(QStringLiteral("requestId")).toString();
    // The id has to be a lower-case UUID. The second pairing below checks that it is made anew for
    // each request.
    EXPECT_EQ(requestId, requestId.toLower());
    EXPECT_FALSE(QUuid::fromString(requestId).isNull());

    pair();
    const QJsonObject second = QJsonDocument::fromJson(phone->requests().last().body).object();
    EXPECT_NE(second.value(QStringLiteral("requestId")).toString(), requestId);
}

// Each case breaks a rule that the client can check by itself, and the phone must not notice the
// attempt.
TEST_F(TransferClientTest, RefusalsBeforeSendingReachNothing)
{
    DiscoveredDevice legacy = phone->discoveredDevice();
    legacy.serviceType = QStringLiteral("_orvo._tcp.");
    DiscoveredDevice http = phone->discoveredDevice();
    http.catalogURL.setScheme(QStringLiteral("http"));
    struct Case {
        const char* name;
        DiscoveredDevice device;
        QString code;
        bool confirmed;
        std::string expected;
    };
    // The unconfirmed case also has a malformed code, which fixes the order: confirmation is
    // checked before the code. In "123 456" the space is inside the code, where trimming does not
    // reach, so the code is refused.
    const Case cases[] = {
        {"legacy service", legacy, QStringLiteral("123456"), true,
            invalid("This camera is not advertising authenticated transfer.")},
        {"http catalog", http, QStringLiteral("123456"), true,
            invalid("This camera is not advertising authenticated transfer.")},
        {"not confirmed", phone->discoveredDevice(), QStringLiteral("12 34"), false,
            invalid("Confirm that the fingerprint shown on both devices matches.")},
        {"bad code", phone->discoveredDevice(), QStringLiteral("123 456"), true,
            invalid("Enter the six-digit code shown on the camera.")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(outcomeOf([&] {
            await(AuthenticatedTransferClient::pair(
                c.device, c.code, QStringLiteral("c"), QStringLiteral("n"), c.confirmed, transferConfig));
        }),
            c.expected);
    }
    // Counts connections and not requests, so that even a handshake without a request would fail
    // the test.
    EXPECT_EQ(phone->connectionsAccepted(), 0);
}

TEST_F(TransferClientTest, PinMismatchFailsBeforeAnyRequestReachesThePhone)
{
    // Changes the certificate the phone serves, while discoveredDevice() goes on naming the digest
    // of its first one. The pin and the served certificate now differ.
    phone->presentIdentity(TlsIdentity::selfSigned(QStringLiteral("impostor")));
    EXPECT_EQ(outcomeOf([&] { pair(); }), "transport certificateRejected");
    EXPECT_TRUE(phone->requests().isEmpty());
    // The phone's side of the failed handshake may finish after the client's.
    QElapsedTimer waited;
    waited.start();
    // Waits in steps of 5 ms for at most 5 seconds; the check after the loop decides, so a
    // handshake that was not counted ends as a failure and not as a hang.
    while (phone->handshakesFailed() < 1 && waited.elapsed() < 5000)
        QThread::msleep(5);
    EXPECT_GE(phone->handshakesFailed(), 1);
}

// Gives the client every reason that ordinary certificate checking would accept: a chain to a
// known authority and a leaf issued for the phone's address. A refusal can then only come from the
// pin.
TEST_F(TransferClientTest, ACertificateTrustedByACAIsStillRefused)
{
    const TlsIdentity authority = TlsIdentity::certificateAuthority(QStringLiteral("Test Root"));
    const TlsIdentity leaf = TlsIdentity::signedBy(authority, QStringLiteral("127.0.0.2"));
    QTemporaryDir dir;
    QFile trustStore(dir.filePath(QStringLiteral("ca.pem")));
    ASSERT_TRUE(trustStore.open(QIODevice::WriteOnly));
    trustStore.write(authority.certificatePem());
    // Closing writes out the buffered bytes, so the client finds the complete certificate when it
    // opens the file by name.
    trustStore.close();
    transferConfig.certificateAuthorityFile = trustStore.fileName();
    phone->presentIdentity(leaf);

    // Pinned to the phone's own certificate: the trusted chain is refused.
    EXPECT_EQ(outcomeOf([&] { pair(); }), "transport certificateRejected");
    // Pinned to the CA's certificate: only the leaf counts, still refused.
    DiscoveredDevice pinnedToAuthority = phone->discoveredDevice();
    pinnedToAuthority.certificateSHA256 = authority.certificateSHA256();
    EXPECT_EQ(outcomeOf([&] {
        await(AuthenticatedTransferClient::pair(pinnedToAuthority, QStringLiteral("123456"), QStringLiteral("c"),
            QStringLiteral("n"), true, transferConfig));
    }),
        "transport certificateRejected");
    EXPECT_TRUE(phone->requests().isEmpty());

    // Pinned to the leaf itself the connection is made (the phone then
    // refuses the request, which names another digest).
    DiscoveredDevice pinnedToLeaf = phone->discoveredDevice();
    // The digest is now that of the served certificate, so the handshake succeeds. The same digest
    // also goes into the pairing request, where the phone compares it with its own and answers
    // 403.
    pinnedToLeaf.certificateSHA256 = leaf.certificateSHA256();
    EXPECT_EQ(outcomeOf([&] {
        await(AuthenticatedTransferClient::pair(
            pinnedToLeaf, QStringLiteral("123456"), QStringLiteral("c"), QStringLiteral("n"), true, transferConfig));
    }),
        http(403));
    EXPECT_EQ(phone->requests().size(), 1);
}

// Covers failures after the handshake: refused statuses, broken connections, and replies that
// arrive whole but whose content must not be accepted.
TEST_F(TransferClientTest, PairingFailuresFromThePhone)
{
    struct Case {
        const char* name;
        std::function<void()> fault;
        std::string expected;
    };
    // Each fault is a function, so it is applied in the loop right after clearFaults() and does
    // not leak into the next case. A fault in the transport gives a transport error, a reply with
    // unacceptable values a protocol error, and a reply lacking a required key a JSON error, which
    // outcomeOf shows as "other".
    const Case cases[] = {
        {"redirect is not followed",
            [&] {
                ReplyFault fault;
                // An address where the simulator does not listen. If the client followed the
                // redirect, the outcome would be a connection error and not the 302.
                fault.redirectTo = QByteArray("https://127.0.0.3:9/orvo/v1/pair");
                phone->setReplyFault(Route::pairing, fault);
            },
            http(302)},
        {"server error",
            [&] {
                ReplyFault fault;
                fault.status = 500;
                phone->setReplyFault(Route::pairing, fault);
            },
            http(500)},
        {"hang-up without reply",
            [&] {
                ReplyFault fault;
                fault.closeWithoutReply = true;
                phone->setReplyFault(Route::pairing, fault);
            },
            "transport connection"},
        {"reply cut short",
            [&] {
                ReplyFault fault;
                fault.dropAfterBodyBytes = 10;
                phone->setReplyFault(Route::pairing, fault);
            },
            "transport connection"},
        {"wrong scope",
            [&] {
                phone->setPairingReplyEditor([](QJsonObject& o) {
                    o.insert(QStringLiteral("scopes"), QJsonArray{QStringLiteral("catalog.read")});
                });
            },
            invalid("Pairing response is incomplete or grants the wrong scope.")},
        {"other certificate named",
            [&] {
                phone->setPairingReplyEditor([](QJsonObject& o) {
                    o.insert(QStringLiteral("certificateSHA256"), QString(64, QLatin1Char('0')));
                });
            },
            invalid("Certificate fingerprint changed during pairing.")},
        {"expiry too far",
            [&] {
                // An hour ahead is too long for a session, whereas the roughly 900 seconds of the
                // phone's normal reply are accepted.
                phone->setPairingReplyEditor([](QJsonObject& o) {
                    o.insert(QStringLiteral("expiresAt"),
                        QDateTime::currentDateTimeUtc().addSecs(3600).toString(Qt::ISODate));
                });
            },
            invalid("Transfer session expiry is invalid.")},
        {"session id that would add a header line",
            [&] {
                // The session id is sent back in the X-ORVO-Session-ID header of later requests,
                // where the line break would begin a header of its own. It therefore has to be
                // refused while the reply is read.
                phone->setPairingReplyEditor(
                    [](QJsonObject& o) { o.insert(QStringLiteral("sessionId"), QStringLiteral("s\r\nX-Evil: 1")); });
            },
            invalid("Pairing response is incomplete or grants the wrong scope.")},
        {"reply without foregroundOnly",
            [&] { phone->setPairingReplyEditor([](QJsonObject& o) { o.remove(QStringLiteral("foregroundOnly")); }); },
            "other: Missing required key at \"foregroundOnly\"."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        phone->clearFaults();
        c.fault();
        EXPECT_EQ(outcomeOf([&] { pair(QStringLiteral("123456")); }), c.expected);
    }
    // A wrong code: the phone refuses, and the code appears nowhere.
    phone->clearFaults();
    // Unlike the cases above this needs no fault: the phone compares the code itself. The status
    // is all that the error text may carry, so the digits are searched for in it.
    const std::string wrongCode = outcomeOf([&] { pair(QStringLiteral("654321")); });
    EXPECT_EQ(wrongCode, http(403));
    EXPECT_EQ(wrongCode.find("654321"), std::string::npos);
    EXPECT_TRUE(phone->requests().last().body.contains("<wrong code>"));
    // Nothing but pairing requests reached the phone (no redirect target).
    for (const RecordedRequest& request : phone->requests())
        EXPECT_EQ(request.target, "/orvo/v1/pair");
}

TEST_F(TransferClientTest, FetchesTheCatalogWithTheSessionCredentials)
{
    const Client client = pairAndForget();
    const QByteArray body = await(client->fetchCatalog());
    // The client returns the body byte for byte; decoding and validation are separate steps that
    // the test takes itself on the next lines.
    EXPECT_EQ(body, phone->builtCatalog());
    const DeviceCatalog catalog = DeviceCatalog::decode(body);
    EXPECT_NO_THROW(TransferProtocol::validateAuthenticatedCatalog(catalog, client->catalogURL()));

    const auto requests = phone->requests();
    ASSERT_EQ(requests.size(), 1);
    EXPECT_EQ(requests[0].method, "GET");
    EXPECT_EQ(requests[0].target, "/orvo/v1/catalog");
    // The phone records the marker when the token is the one it issued, so the check needs no
    // access to the token.
    EXPECT_EQ(requests[0].header("Authorization"), "Bearer <issued token>");
    EXPECT_EQ(requests[0].header("X-ORVO-Session-ID"), phone->config().sessionId.toUtf8());
    EXPECT_EQ(requests[0].header("Accept"), "application/json");
    EXPECT_FALSE(requests[0].header("Cookie"));

    // An empty body with a good status counts as a successful fetch. Whether it is a usable
    // catalog is only found out by decoding it.
    phone->setCatalogBody(QByteArray());
    EXPECT_EQ(await(client->fetchCatalog()), QByteArray());
    // Pairing, catalog and catalog over one kept-alive connection.
    EXPECT_EQ(phone->connectionsAccepted(), 1);
}

TEST_F(TransferClientTest, CatalogFailures)
{
    struct Case {
        const char* name;
        std::function<void()> fault;
        std::string expected;
    };
    const Case cases[] = {
        {"404",
            [&] {
                ReplyFault f;
                f.status = 404;
                phone->setReplyFault(Route::catalog, f);
            },
            http(404)},
        {"redirect",
            [&] {
                ReplyFault f;
                f.redirectTo = QByteArray("/elsewhere");
                phone->setReplyFault(Route::catalog, f);
            },
            http(302)},
        {"cut short",
            [&] {
                ReplyFault f;
                f.dropAfterBodyBytes = 20;
                phone->setReplyFault(Route::catalog, f);
            },
            "transport connection"},
        {"too large", [&] { phone->setCatalogBody(QByteArray(2 * 1024 * 1024, ' ')); }, "transport other"},
    };
    // The limit is set before pairing because the client is given it there. At 1 MiB it leaves
    // room for the pairing reply, while the 2 MiB body of the last case goes over it.
    transferConfig.maximumReplyBytes = 1024 * 1024;
    const Client limited = pair();
    phone->clearRequests();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        phone->clearFaults();
        c.fault();
        EXPECT_EQ(outcomeOf([&] { await(limited->fetchCatalog()); }), c.expected);
    }
    // Every recorded request has to name the catalog, which also shows that the redirect to
    // /elsewhere was not followed.
    for (const RecordedRequest& request : phone->requests())
        EXPECT_EQ(request.target, "/orvo/v1/catalog");
}

TEST_F(TransferClientTest, ExpiryIsCheckedBeforeSending)
{
    const Client client = pairAndForget();
    *clock.now = client->expiresAt().addMSecs(-1);
    // The limit itself counts as expired: one millisecond before expiresAt() the session is valid,
    // at exactly expiresAt() it is not.
    EXPECT_FALSE(client->isExpired());
    *clock.now = client->expiresAt();
    EXPECT_TRUE(client->isExpired());
    const std::string expired = invalid("Transfer session expired; approve pairing again.");
    EXPECT_EQ(outcomeOf([&] { await(client->fetchCatalog()); }), expired);
    // Expiry comes before the origin check.
    EXPECT_EQ(outcomeOf([&] {
        // This URL would also be refused for its origin. Getting the expiry text shows which of
        // the two checks runs first.
        await(client->fetchRange(QUrl(QStringLiteral("https://elsewhere/x")), 0, 0, 1, clip().sha256));
    }),
        expired);
    // An expired client's end sends nothing and still finishes the session.
    await(client->end());
    EXPECT_TRUE(phone->requests().isEmpty());
    *clock.now = client->expiresAt().addSecs(-60);
    // With the clock set back a minute before the expiry, time no longer explains a refusal. The
    // answer "cancelled" shows that end() closed the session for good.
    EXPECT_EQ(outcomeOf([&] { await(client->fetchCatalog()); }), "transport cancelled");
    EXPECT_TRUE(phone->requests().isEmpty());
}

// Reads the clip the way a download does, in consecutive ranges, and compares the joined bytes
// with the generated content.
TEST_F(TransferClientTest, FetchesVerifiedRangesOverOneConnection)
{
    const Client client = pairAndForget();
    const qint64 size = clip().sizeBytes;
    QByteArray whole;
    // With 3145733 bytes this makes four ranges: three of 1 MiB and a last one from 3145728 to
    // 3145732. The single last byte fetched afterwards is the fifth request counted below.
    for (qint64 start = 0; start < size; start += 1024 * 1024)
        whole += fetch(client, start, std::min(size, start + 1024 * 1024) - 1);
    EXPECT_EQ(whole, expectedBytes(0, size - 1));
    EXPECT_EQ(fetch(client, size - 1, size - 1), expectedBytes(size - 1, size - 1));

    const auto requests = phone->requests();
    ASSERT_EQ(requests.size(), 5);
    EXPECT_EQ(requests[0].target, "/orvo/v1/files/" + clip().clipId.toUtf8());
    EXPECT_EQ(requests[0].header("Range"), "bytes=0-1048575");
    EXPECT_EQ(requests[0].header("Accept-Encoding"), "identity");
    EXPECT_EQ(requests[0].header("Authorization"), "Bearer <issued token>");
    EXPECT_EQ(requests[0].header("X-ORVO-Session-ID"), phone->config().sessionId.toUtf8());
    EXPECT_EQ(
        requests[4].header("Range"), "bytes=" + QByteArray::number(size - 1) + "-" + QByteArray::number(size - 1));
    EXPECT_EQ(phone->connectionsAccepted(), 1);

    // The catalog digest may be written in capitals with separators.
    QString spelled = clip().sha256.toUpper();
    // Puts a colon after the first two digits of the capitalised digest. The client has to bring
    // this spelling and the phone's plain one to the same form before comparing them.
    spelled.insert(2, QLatin1Char(':'));
    EXPECT_EQ(await(client->fetchRange(clipURL(), 0, 9, size, spelled)), expectedBytes(0, 9));
}

TEST_F(TransferClientTest, TheFullChunkSizeIsAcceptedAndOneByteMoreIsNotSent)
{
    // One byte longer than a chunk, so that the range from 0 to chunkSize still lies inside the
    // file. Only the limit on the length can then refuse it, not the check against the file's
    // size.
    phone->addClip(SimulatedClip::generated(QStringLiteral("B001.mov"), TransferProtocol::chunkSize + 1, 9));
    const SimulatedClip big = phone->clips().last();
    const Client client = pairAndForget();
    const QUrl url = phone->catalogURL().resolved(QUrl(QStringLiteral("/orvo/v1/files/") + big.clipId));
    const QByteArray chunk
        = await(client->fetchRange(url, 0, TransferProtocol::chunkSize - 1, big.sizeBytes, big.sha256));
    EXPECT_EQ(chunk.size(), TransferProtocol::chunkSize);
    EXPECT_EQ(phone->requests().size(), 1);
    EXPECT_EQ(
        outcomeOf([&] { await(client->fetchRange(url, 0, TransferProtocol::chunkSize, big.sizeBytes, big.sha256)); }),
        invalid("Requested byte range exceeds the 8 MiB transfer limit."));
    // Still the one request from before: the oversized range was refused without being sent.
    EXPECT_EQ(phone->requests().size(), 1);
}

TEST_F(TransferClientTest, RangeRequestsRefusedBeforeSending)
{
    const Client client = pairAndForget();
    const qint64 size = clip().sizeBytes;
    QUrl otherPort = clipURL();
    otherPort.setPort(otherPort.port() + 1);
    QUrl overHttp = clipURL();
    overHttp.setScheme(QStringLiteral("http"));
    struct Case {
        const char* name;
        QUrl url;
        qint64 start, end;
        QString sha;
        std::string expected;
    };
    // The last valid end is size - 1, so an end equal to the size is already outside. The other
    // two URLs differ from the paired origin in only one part, the port or the scheme, and each
    // difference is enough for a refusal.
    const Case cases[] = {
        {"end at the size", clipURL(), 0, size, clip().sha256, invalid("Requested byte range is invalid.")},
        {"reversed", clipURL(), 5, 4, clip().sha256, invalid("Requested byte range is invalid.")},
        {"bad digest", clipURL(), 0, 4, QStringLiteral("abc"), invalid("Catalog SHA-256 is invalid.")},
        {"other port", otherPort, 0, 4, clip().sha256,
            invalid("Transfer request attempted to leave the paired HTTPS origin.")},
        {"plain http", overHttp, 0, 4, clip().sha256,
            invalid("Transfer request attempted to leave the paired HTTPS origin.")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(outcomeOf([&] { await(client->fetchRange(c.url, c.start, c.end, size, c.sha)); }), c.expected);
    }
    EXPECT_TRUE(phone->requests().isEmpty());
}

// Asks for the same ten bytes each time and changes one detail of the reply, so that each expected
// text can be traced to that detail.
TEST_F(TransferClientTest, RangeRepliesThePhoneGetsWrong)
{
    const Client client = pairAndForget();
    const std::string ranges = invalid("File server did not confirm byte-range support.");
    const std::string wrongRange = invalid("File server returned the wrong byte range.");
    const std::string length = invalid("Downloaded chunk length does not match the requested range.");
    const std::string identity = invalid("File identity headers do not match the catalog.");
    // Has the length of a SHA-256 in hex but is not the clip's digest, so the comparison fails and
    // not the check of its form.
    const QByteArray otherDigest(64, 'e');
    struct Case {
        const char* name;
        RangeFault range;
        ReplyFault reply;
        std::string expected;
    };
    // rf and re make a fault from one edit and leave the other fields at their defaults, which
    // keeps each row of the table to the detail it is about.
    auto rf = [](auto edit) {
        RangeFault f;
        edit(f);
        return f;
    };
    auto re = [](auto edit) {
        ReplyFault f;
        edit(f);
        return f;
    };
    // Bytes 0 to 9 are asked for, so a right reply announces 10 bytes and the clip's true total;
    // "0-9/11" has the right range but a wrong total. A chunked or unannounced body fails for lack
    // of a length, even before its content matters. A dropped connection leaves a short body and
    // gives the length error, while a reset is reported as a connection failure. The rows that
    // expect "<ok>" mark what is tolerated: another letter case in Accept-Ranges, and a weak ETag
    // with capitals.
    const Case cases[] = {
        {"200 with the whole file", rf([](RangeFault& f) { f.ignoreRange = true; }), {}, http(200)},
        {"not found", {}, re([](ReplyFault& f) { f.status = 404; }), http(404)},
        {"server error", {}, re([](ReplyFault& f) { f.status = 503; }), http(503)},
        {"redirect", {}, re([](ReplyFault& f) { f.redirectTo = QByteArray("https://127.0.0.3/x"); }), http(302)},
        {"Accept-Ranges Bytes", rf([](RangeFault& f) { f.acceptRanges.value = QByteArray("Bytes"); }), {}, "<ok>"},
        {"Accept-Ranges none", rf([](RangeFault& f) { f.acceptRanges.value = QByteArray("none"); }), {}, ranges},
        {"Accept-Ranges missing", rf([](RangeFault& f) { f.acceptRanges.omit = true; }), {}, ranges},
        {"Content-Range missing", rf([](RangeFault& f) { f.contentRange.omit = true; }), {}, wrongRange},
        {"Content-Range other total", rf([](RangeFault& f) { f.contentRange.value = QByteArray("bytes 0-9/11"); }), {},
            wrongRange},
        {"Content-Range unsatisfied form",
            rf([](RangeFault& f) { f.contentRange.value = QByteArray("bytes */3145733"); }), {}, wrongRange},
        {"short body", rf([](RangeFault& f) { f.bodyLengthDelta = -3; }), {}, length},
        {"long body", rf([](RangeFault& f) { f.bodyLengthDelta = 4096; }), {}, length},
        {"chunked body", rf([](RangeFault& f) { f.chunked = true; }), {}, length},
        {"no announced length", rf([](RangeFault& f) { f.contentLength.omit = true; }), {}, length},
        {"announced length too long", rf([](RangeFault& f) { f.contentLength.value = QByteArray("11"); }), {}, length},
        {"dropped after 4 bytes", {}, re([](ReplyFault& f) { f.dropAfterBodyBytes = 4; }), length},
        {"reset after 4 bytes", {}, re([](ReplyFault& f) { f.resetAfterBodyBytes = 4; }), "transport connection"},
        {"X-ORVO-SHA256 missing", rf([](RangeFault& f) { f.sha256.omit = true; }), {}, identity},
        {"X-ORVO-SHA256 other", rf([&](RangeFault& f) { f.sha256.value = otherDigest; }), {}, identity},
        {"ETag missing", rf([](RangeFault& f) { f.etag.omit = true; }), {}, identity},
        {"ETag other", rf([&](RangeFault& f) { f.etag.value = "\"sha256:" + otherDigest + "\""; }), {}, identity},
        {"ETag weak quoted capitals",
            rf([&](RangeFault& f) { f.etag.value = "W/\"SHA256:" + clip().sha256.toUpper().toLatin1() + "\""; }), {},
            "<ok>"},
    };
    // All cases share one client, so each one also shows that the failure before it left the
    // session usable.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        phone->clearFaults();
        phone->setRangeFault(c.range);
        phone->setReplyFault(Route::file, c.reply);
        EXPECT_EQ(outcomeOf([&] { fetch(client, 0, 9); }), c.expected);
    }
    // Nothing but file requests reached the phone: no redirect was followed.
    for (const RecordedRequest& request : phone->requests())
        EXPECT_TRUE(request.target.startsWith("/orvo/v1/files/")) << request.target.toStdString();

    // Corrupted bytes pass here: ranges are not hashed, the whole file is.
    phone->clearFaults();
    RangeFault corrupt;
    corrupt.corruptByteAt = 3;
    phone->setRangeFault(corrupt);
    const QByteArray bytes = fetch(client, 0, 9);
    // The damaged byte goes through with the right length and matching headers, so whoever puts
    // the ranges together has to check the digest of the whole file.
    EXPECT_NE(bytes, expectedBytes(0, 9));
    EXPECT_EQ(bytes.size(), 10);
}

TEST_F(TransferClientTest, ChallengesOtherThanServerTrustCancelTheRequest)
{
    // A phone that asks for a client certificate: the handshake is given
    // up, so not even the pairing request reaches it.
    phone->requestClientCertificates(true);
    // The outcome differs from a pin mismatch, which gives "certificateRejected": here the phone's
    // certificate is right and the client gives up because it is asked for one of its own.
    EXPECT_EQ(outcomeOf([&] { pair(); }), "transport cancelled");
    EXPECT_TRUE(phone->requests().isEmpty());
    phone->requestClientCertificates(false);

    // An HTTP authentication challenge on any exchange is cancelled too; a
    // 401 that names no scheme is an ordinary refusal.
    ReplyFault challenge;
    // This header is what separates the cases. A reply with it is cancelled by the client, whereas
    // the bare 401 further down reaches the caller as an HTTP status.
    challenge.authenticate = QByteArray("Basic realm=\"phone\"");
    phone->setReplyFault(Route::pairing, challenge);
    EXPECT_EQ(outcomeOf([&] { pair(); }), "transport cancelled");
    phone->clearFaults();
    const Client client = pairAndForget();
    phone->setReplyFault(Route::catalog, challenge);
    EXPECT_EQ(outcomeOf([&] { await(client->fetchCatalog()); }), "transport cancelled");
    phone->setReplyFault(Route::file, challenge);
    EXPECT_EQ(outcomeOf([&] { fetch(client, 0, 9); }), "transport cancelled");
    ReplyFault plain401;
    plain401.status = 401;
    phone->setReplyFault(Route::file, plain401);
    EXPECT_EQ(outcomeOf([&] { fetch(client, 0, 9); }), http(401));
    // The session itself is still usable.
    phone->clearFaults();
    EXPECT_EQ(fetch(client, 0, 9), expectedBytes(0, 9));
}

namespace {

// Keeps what fetchRange streams and counts how it was told to.
class RecordingWriter final : public RangeWriter {
public:
    // Remembers where the range starts in `kept`, so that discardRange can go back to that point.
    void beginRange() override
    {
        ++begun;
        rangeStart = kept.size();
    }
    void append(const char* data, qint64 length) override
    {
        // `failed` stays set after the first throw, so any further call is counted. The test
        // expects none.
        if (failed)
            ++appendsAfterFailure;
        // Checks the size the range would reach with this piece and throws before keeping any of
        // it. A negative failAfter turns the check off; the count starts at rangeStart, so ranges
        // kept earlier do not use up the allowance.
        if (failAfter >= 0 && kept.size() - rangeStart + length > failAfter) {
            failed = true;
            throw FileSystemError(QStringLiteral("Cannot write \"partial\": No space left on device"));
        }
        kept.append(data, length);
        // Unlike `kept`, this total is not reduced by discardRange, so it still shows afterwards
        // that bytes had arrived.
        appended += length;
    }
    void endRange() override { ++ended; }
    // Drops only what came since beginRange; the ranges before it stay in place.
    void discardRange() override
    {
        ++discarded;
        kept.truncate(rangeStart);
    }

    QByteArray kept;
    qsizetype rangeStart = 0;
    qint64 appended = 0;
    qint64 failAfter = -1; // throw once a range would grow past this
    bool failed = false;
    int appendsAfterFailure = 0;
    int begun = 0;
    int ended = 0;
    int discarded = 0;
};

} // namespace

TEST_F(TransferClientTest, AStreamedRangeIsKeptWholeOrNotAtAll)
{
    // Three chunks long, so that the second range, the one that goes wrong, is a full chunk with
    // more of the file behind it.
    phone->addClip(SimulatedClip::generated(QStringLiteral("D001.mov"), 3 * TransferProtocol::chunkSize, 13));
    const SimulatedClip big = phone->clips().last();
    const Client client = pairAndForget();
    const QUrl url = phone->catalogURL().resolved(QUrl(QStringLiteral("/orvo/v1/files/") + big.clipId));
    const qint64 chunk = TransferProtocol::chunkSize;
    QByteArray first(chunk, Qt::Uninitialized);
    fillGeneratedBytes(big.seed, 0, first.data(), chunk);
    const std::string length = invalid("Downloaded chunk length does not match the requested range.");
    struct Case {
        const char* name;
        RangeFault range;
        ReplyFault reply;
        qint64 failAfter;
        std::string expected;
        bool bodyStreamed; // some of the body reached the writer before the failure
    };
    RangeFault otherFile;
    otherFile.etag.value = "\"sha256:" + QByteArray(64, 'e') + "\"";
    RangeFault noRanges;
    noRanges.acceptRanges.omit = true;
    ReplyFault cut;
    // 3 MiB is well inside the 8 MiB range, so part of the body has reached the writer when the
    // connection ends. The same holds for the 2 MiB that the disk-full case allows.
    cut.dropAfterBodyBytes = 3 * 1024 * 1024;
    ReplyFault reset;
    reset.resetAfterBodyBytes = 3 * 1024 * 1024;
    const Case cases[] = {
        {"accepted", {}, {}, -1, "<ok>", true},
        {"cut short by the phone", {}, cut, -1, length, true},
        {"connection reset", {}, reset, -1, "transport connection", true},
        {"another file's identity", otherFile, {}, -1, invalid("File identity headers do not match the catalog."),
            false},
        {"head refused", noRanges, {}, -1, invalid("File server did not confirm byte-range support."), false},
        {"disk full midway", {}, {}, 2 * 1024 * 1024, "other: Cannot write \"partial\": No space left on device", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        phone->clearFaults();
        const auto writer = std::make_shared<RecordingWriter>();
        // A range already kept stays whatever becomes of the next one.
        ASSERT_EQ(outcomeOf([&] { await(client->fetchRange(url, 0, chunk - 1, big.sizeBytes, big.sha256, writer)); }),
            "<ok>");
        // The faults and the write limit are set only now, after the first range was kept, so they
        // affect the second range alone.
        phone->setRangeFault(c.range);
        phone->setReplyFault(Route::file, c.reply);
        writer->failAfter = c.failAfter;
        EXPECT_EQ(
            outcomeOf([&] { await(client->fetchRange(url, chunk, 2 * chunk - 1, big.sizeBytes, big.sha256, writer)); }),
            c.expected);
        if (c.expected == "<ok>") {
            // Two full chunks are kept, each ended once, with nothing to discard.
            EXPECT_EQ(writer->kept.size(), 2 * chunk);
            EXPECT_EQ(writer->ended, 2);
            EXPECT_EQ(writer->discarded, 0);
            continue;
        }
        // After a failure the writer has to hold exactly the first chunk: nothing of the second
        // range remains and nothing of the first is lost.
        EXPECT_EQ(writer->kept, first);
        EXPECT_EQ(writer->ended, 1);
        // A reply refused by its headers does not get as far as the writer, so there is nothing to
        // discard. Where body bytes were streamed, the client has to call discardRange exactly
        // once.
        EXPECT_EQ(writer->discarded, c.bodyStreamed ? 1 : 0);
        EXPECT_EQ(writer->appended > chunk, c.bodyStreamed);
        // The transfer stopped at the failed write.
        EXPECT_EQ(writer->appendsAfterFailure, 0);
    }
}

TEST_F(TransferClientTest, AReplyThatIgnoresTheRangeIsCutOffAtOnce)
{
    // Large enough that sending all of it would clearly show in the phone's byte count, although
    // only 1024 bytes are asked for.
    phone->addClip(SimulatedClip::generated(QStringLiteral("C001.mov"), 64LL * 1024 * 1024, 11));
    const SimulatedClip big = phone->clips().last();
    const Client client = pairAndForget();
    const QUrl url = phone->catalogURL().resolved(QUrl(QStringLiteral("/orvo/v1/files/") + big.clipId));
    RangeFault whole;
    whole.ignoreRange = true;
    phone->setRangeFault(whole);
    EXPECT_EQ(outcomeOf([&] { await(client->fetchRange(url, 0, 1023, big.sizeBytes, big.sha256)); }), http(200));
    RangeFault longBody;
    // Here the status and the range are right but the body is 64 MiB too long, so the length gives
    // it away and not the status as in the case before.
    longBody.bodyLengthDelta = 64LL * 1024 * 1024;
    phone->setRangeFault(longBody);
    EXPECT_EQ(outcomeOf([&] { await(client->fetchRange(url, 0, 1023, big.sizeBytes, big.sha256)); }),
        invalid("Downloaded chunk length does not match the requested range."));
    // The client closed the connection each time: of the 128 MiB offered,
    // no more than the socket buffers took was ever sent.
    EXPECT_LT(phone->fileBodyBytesSent(), 32LL * 1024 * 1024);
}

TEST_F(TransferClientTest, StallsEndWithTheInjectedTimeouts)
{
    // Set before pairing, so it applies to each request of this client. It shortens the wait for a
    // phone that would otherwise hold its reply until told to release it.
    transferConfig.requestTimeout = 300ms;
    const Client client = pairAndForget();
    ReplyFault before;
    // Holds the reply before anything of it is sent, so no status arrives, in contrast to the
    // stall after 5 body bytes below.
    before.hold = true;
    phone->setReplyFault(Route::file, before);
    EXPECT_EQ(outcomeOf([&] { fetch(client, 0, 9); }), "transport timedOut");
    ReplyFault midway;
    midway.holdAfterBodyBytes = 5;
    phone->setReplyFault(Route::file, midway);
    // The status arrived, then the body stalled: a time-out, not a reply of
    // the wrong length.
    EXPECT_EQ(outcomeOf([&] { fetch(client, 0, 9); }), "transport timedOut");
    ReplyFault catalogStall;
    catalogStall.hold = true;
    phone->setReplyFault(Route::catalog, catalogStall);
    EXPECT_EQ(outcomeOf([&] { await(client->fetchCatalog()); }), "transport timedOut");
    phone->releaseHeld();
}

TEST_F(TransferClientTest, ASilentPhoneEndsWithTheIdleTimeout)
{
    // The limit on the whole request is far longer than the idle limit, so the silence after 5
    // bytes is ended by the idle limit first.
    transferConfig.requestTimeout = 20s;
    transferConfig.idleTimeout = 300ms;
    const Client client = pairAndForget();
    ReplyFault midway;
    midway.holdAfterBodyBytes = 5;
    phone->setReplyFault(Route::catalog, midway);
    EXPECT_EQ(outcomeOf([&] { await(client->fetchCatalog()); }), "transport timedOut");
    // Lets go of the held reply before the next fault is set, so that the phone is not left with a
    // stalled one.
    phone->releaseHeld();
    phone->setReplyFault(Route::file, midway);
    EXPECT_EQ(outcomeOf([&] { fetch(client, 0, 9); }), "transport timedOut");
    phone->releaseHeld();
}

TEST_F(TransferClientTest, InvalidateCancelsTheRequestInFlightAndRefusesLaterOnes)
{
    // The held request would only end by itself at its time-out, a minute
    // away; cancelling it must end it well before.
    transferConfig.requestTimeout = 60s;
    transferConfig.idleTimeout = 60s;
    const Client client = pairAndForget();
    QCoro::Task<QByteArray> inFlight = heldRange(client);
    // Without this wait, invalidate() might come before the request had reached the phone, and the
    // test would not cover a request in flight.
    ASSERT_TRUE(phone->waitForHeld(1, 30s));
    QElapsedTimer timer;
    timer.start();
    client->invalidate();
    EXPECT_EQ(outcomeOf([&] { await(std::move(inFlight)); }), "transport cancelled");
    // A third of the 60-second time-outs: wide enough for a slow machine, yet out of reach for a
    // request that ended by its own time-out.
    EXPECT_LT(timer.elapsed(), 20'000);
    // With the hold removed the phone would answer normally, so the refusals that follow come from
    // the client itself.
    phone->clearFaults();
    EXPECT_EQ(outcomeOf([&] { fetch(client, 0, 9); }), "transport cancelled");
    EXPECT_EQ(outcomeOf([&] { await(client->fetchCatalog()); }), "transport cancelled");
    await(client->end()); // never fails, sends nothing
    // The one request is the held one; neither the two later fetches nor end() added another.
    EXPECT_EQ(phone->requests().size(), 1);
}

TEST_F(TransferClientTest, AClientDroppedByItsOwnerLivesUntilItsRequestIsDone)
{
    Client client = pairAndForget();
    std::weak_ptr<AuthenticatedTransferClient> watch = client;
    QCoro::Task<QByteArray> inFlight = heldRange(client);
    ASSERT_TRUE(phone->waitForHeld(1, 5s));
    // Gives up the test's only strong reference. What keeps the client alive from here on is the
    // running request.
    client.reset();
    EXPECT_FALSE(watch.expired()); // the request keeps it
    phone->releaseHeld();
    // The result still has to be complete, although nobody but the request itself has owned the
    // client since the reset.
    EXPECT_EQ(await(std::move(inFlight)), expectedBytes(0, 9));
    EXPECT_TRUE(watch.expired()); // and lets it go, with its session and worker
}

TEST_F(TransferClientTest, EndTellsThePhoneAndFinishesTheSession)
{
    const Client client = pairAndForget();
    await(client->end());
    auto requests = phone->requests();
    ASSERT_EQ(requests.size(), 1);
    EXPECT_EQ(requests[0].method, "POST");
    EXPECT_EQ(requests[0].target, "/orvo/v1/session/end");
    EXPECT_EQ(requests[0].header("Authorization"), "Bearer <issued token>");
    EXPECT_EQ(requests[0].header("X-ORVO-Session-ID"), phone->config().sessionId.toUtf8());
    EXPECT_TRUE(requests[0].body.isEmpty());
    // The phone has dropped the session as well, so both sides agree that it is over.
    EXPECT_EQ(phone->activeSessionCount(), 0);
    EXPECT_EQ(outcomeOf([&] { await(client->fetchCatalog()); }), "transport cancelled");
    EXPECT_EQ(phone->requests().size(), 1);

    // A failing phone does not make end fail.
    for (const auto& fault : {[] {
                                  ReplyFault f;
                                  f.status = 500;
                                  return f;
                              }(),
             [] {
                 ReplyFault f;
                 f.closeWithoutReply = true;
                 return f;
             }()}) {
        // Each fault needs a newly paired client, because end() finishes the session even when the
        // phone answers with an error or hangs up.
        const Client other = pair();
        phone->setReplyFault(Route::sessionEnd, fault);
        EXPECT_EQ(outcomeOf([&] { await(other->end()); }), "<ok>");
        EXPECT_EQ(outcomeOf([&] { await(other->fetchCatalog()); }), "transport cancelled");
    }
}

TEST_F(TransferClientTest, EndCancelsAHeldRangeInsteadOfWaitingBehindIt)
{
    const Client client = pairAndForget();
    QCoro::Task<QByteArray> inFlight = heldRange(client);
    ASSERT_TRUE(phone->waitForHeld(1, 5s));
    // Awaited before the held range on purpose. If end() queued behind that range, it would have
    // to wait for the range's time-out, since the test does not release the hold.
    await(client->end());
    EXPECT_EQ(outcomeOf([&] { await(std::move(inFlight)); }), "transport cancelled");
    const auto requests = phone->requests();
    // The held range and the end of the session, in that order.
    ASSERT_EQ(requests.size(), 2);
    EXPECT_EQ(requests[1].target, "/orvo/v1/session/end");
}

TEST_F(TransferClientTest, RequestsRunOffTheMainThreadAndResumeOnIt)
{
    const Client client = pairAndForget();
    QThread* resumedOn = nullptr;
    // The lambda is a coroutine that uses its captures by reference after it resumes, so `probe`
    // and the captured variables have to outlive it. They do, because await runs it to its end
    // within this function.
    auto probe = [&]() -> QCoro::Task<> {
        co_await client->fetchCatalog();
        resumedOn = QThread::currentThread();
    };
    await(probe());
    // Compares with the application's thread, so a continuation that ran on a worker thread would
    // fail here.
    EXPECT_EQ(resumedOn, QCoreApplication::instance()->thread());
}

TEST_F(TransferClientTest, SecretsStayOutOfErrorTexts)
{
    const Client client = pairAndForget();
    ReplyFault fault;
    fault.closeWithoutReply = true;
    phone->setReplyFault(Route::catalog, fault);
    try {
        await(client->fetchCatalog());
        // Reached only when the fetch succeeds; without it a missing error would let the test pass
        // unnoticed.
        FAIL() << "no error";
    } catch (const TransportError& error) {
        EXPECT_FALSE(error.description().contains(QStringLiteral("Bearer")));
        // The hang-up also has to be classed as a transport or protocol failure, which callers can
        // ask of the error without looking at its kind.
        EXPECT_TRUE(error.isTransportOrProtocolFailure());
    }
}

TEST_F(TransferClientTest, AHeaderThatWouldSplitIntoLinesIsNeverSent)
{
    // Uses the session directly, below the client, because the pairing checks would refuse such a
    // session id before it could become a header.
    PinnedHTTPSSession session(PinnedHTTPSDelegate(*phone->discoveredDevice().certificateSHA256), transferConfig);
    // The third value is given with its length, since the constructor would otherwise stop at the
    // zero byte and leave a harmless "s". Together the values cover CR with LF, LF alone, NUL and
    // DEL.
    const QByteArray unsafe[]
        = {QByteArray("s\r\nX-Evil: 1"), QByteArray("s\nX-Evil: 1"), QByteArray("s\0t", 3), QByteArray("s\x7f")};
    for (const QByteArray& value : unsafe) {
        SCOPED_TRACE(value.toHex().toStdString());
        HttpRequest request;
        request.url = phone->catalogURL();
        request.headers = {{"X-ORVO-Session-ID", value}};
        const HttpReply reply = await(session.send(std::move(request)));
        // The session reports a failure inside the reply and does not throw. Status 0 means that
        // no HTTP answer was received.
        EXPECT_EQ(reply.status, 0);
        ASSERT_TRUE(reply.failure);
        EXPECT_EQ(reply.failure->kind(), TransportError::Kind::other);
    }
    EXPECT_TRUE(phone->requests().isEmpty());
    // A tab is allowed in a field value, and the session stays usable.
    HttpRequest request;
    request.url = phone->catalogURL();
    request.headers = {{"X-Note", "a\tb"}};
    // Any status will do: the request carries no credentials, and the test only wants to know that
    // it reached the phone.
    EXPECT_NE(await(session.send(std::move(request))).status, 0);
    EXPECT_EQ(phone->requests().size(), 1);
}

// A discovered phone's host name need not resolve on this computer: every
// request goes to the address discovery recorded for it, looked up afresh
// each time, while URLs, the Host header and the pin stay as they were.
TEST_F(TransferClientTest, EveryRequestGoesToTheAddressDiscoveryRecordedForTheHostName)
{
    const QString host = QStringLiteral("orvo-phone.invalid"); // never resolves (RFC 6761)
    const auto book = std::make_shared<ResolvedAddressBook>();
    transferConfig.resolvedAddresses = book;
    // Entries are found by host and port together, so the phone's actual port has to be recorded
    // with the name.
    book->record(host, phone->port(), ConnectTarget{"127.0.0.2", 0});
    DiscoveredDevice device = phone->discoveredDevice();
    // Changes only the host; the port and the pinned digest stay, so the certificate check is the
    // same as for a connection by address.
    device.catalogURL.setHost(host);

    const Client client = await(AuthenticatedTransferClient::pair(device, QStringLiteral("123456"),
        QStringLiteral("collector-1"), QStringLiteral("Studio"), true, transferConfig));
    EXPECT_EQ(client->catalogURL(), device.catalogURL);
    const QByteArray catalog = await(client->fetchCatalog());
    EXPECT_TRUE(catalog.contains(clip().clipId.toUtf8()));
    const QUrl fileURL = TransferProtocol::resolvedClipURL(
        QStringLiteral("/orvo/v1/files/") + clip().clipId, clip().clipId, client->catalogURL(), false);
    // A function, so that the same 90 bytes can be fetched again after the recorded address has
    // changed.
    const auto range = [&] { return await(client->fetchRange(fileURL, 10, 99, clip().sizeBytes, clip().sha256)); };
    EXPECT_EQ(range(), expectedBytes(10, 99));
    for (const RecordedRequest& request : phone->requests())
        EXPECT_EQ(request.header("Host"), (host + QLatin1Char(':') + QString::number(phone->port())).toUtf8())
            << request.target.toStdString();

    // The phone "moved" where nothing listens: the kept connection is not
    // used for the new address.
    book->record(host, phone->port(), ConnectTarget{"127.0.0.3", 0});
    // Shows that the address is looked up for each request: reusing the open connection would have
    // succeeded.
    EXPECT_EQ(outcomeOf([&] { await(client->fetchCatalog()); }), "transport connection");

    // With the old address back, the same client works again without a new pairing, so the failed
    // fetch did not end the session.
    book->record(host, phone->port(), ConnectTarget{"127.0.0.2", 0});
    EXPECT_EQ(range(), expectedBytes(10, 99));
    phone->clearRequests();
    // The closing request takes its address from the book too; the phone receives it and drops the
    // session.
    await(client->end());
    ASSERT_EQ(phone->requests().size(), 1);
    EXPECT_EQ(phone->requests()[0].target, "/orvo/v1/session/end");
    EXPECT_EQ(phone->activeSessionCount(), 0);
}
