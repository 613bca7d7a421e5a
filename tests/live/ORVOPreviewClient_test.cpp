/*
 * Runs the preview client against simulated camera servers on loopback and checks frames, errors,
 * timing and the request bytes each server saw. A test builds a server from a plan that can name
 * one fault, calls the client directly or through a recording wrapper, and then compares what was
 * delivered with what was asked for. Request bytes tell the exchanges apart: 1 and 2 ask for a
 * single wall or selected frame, 4 and 5 open the matching persistent stream. Client errors are
 * turned into optional kinds, so a table row can expect either success or one particular failure.
 * Servers must be built before the call and stay alive until their requests have been read.
 */
#include "PreviewJpeg.h"
#include "PreviewServer.h"
#include "live/ORVOPreviewClient.h"
#include "live/ORVOPreviewError.h"
#include "support/Printing.h"

#include <QImage>

#include <gtest/gtest.h>

#include <sys/eventfd.h>
#include <unistd.h>

#include <chrono>
#include <thread>

namespace orvo {
namespace {

using namespace std::chrono_literals;
using camerasim::PreviewFault;
using camerasim::PreviewFaultScope;
using camerasim::PreviewServer;
using camerasim::PreviewServerPlan;
using Kind = ORVOPreviewError::Kind;
using Transport = ORVOPreviewClient::Transport;

// Tests of silent or stalled servers wait this long for real, so a larger value slows them
// directly; a much smaller one could fail healthy exchanges on a busy machine.
constexpr auto shortTimeout = 300ms;
// For calls that must end without waiting for their time-out: a time-out
// no machine, however busy, comes near, and a bound well below it.
constexpr auto longTimeout = 60s;
constexpr auto wellBeforeTheLongTimeout = 20s;

// Each server of this file on its own loopback address.
QString loopback(int n)
{
    // The number becomes the last octet, so it must stay within one byte. Tables count upwards
    // from a base (10 to 17, 50 to 56), and new rows must not run into an address another test
    // uses.
    return QStringLiteral("127.13.1.%1").arg(n);
}

// The two profiles get different sizes, so the size of a received image shows which one was
// served. At 100 frames per second a frame is due every 10 ms, far inside the 300 ms time-out. The
// scope decides whether a fallback can work: everyRequest also breaks the single-frame request,
// while persistentRequests leaves it intact.
PreviewServerPlan planWith(PreviewFault fault, PreviewFaultScope scope = PreviewFaultScope::everyRequest)
{
    PreviewServerPlan plan;
    plan.wallSize = {160, 90};
    plan.selectedSize = {320, 180};
    plan.wallFPS = 100;
    plan.selectedFPS = 100;
    plan.fault = fault;
    plan.faultScope = scope;
    return plan;
}

ORVOPreviewClient::Options shortOptions(int wakeFd = -1)
{
    return {shortTimeout, shortTimeout, wakeFd};
}

// Empty means the call returned normally. Other exception types are not caught here, so they reach
// the test framework and fail the test instead of passing for an expected kind.
std::optional<Kind> failureOf(const std::function<void()>& call)
{
    try {
        call();
    } catch (const ORVOPreviewError& error) {
        return error.kind();
    }
    return std::nullopt;
}

// Builds one single-byte array per request, not one array of all bytes: bytes({4, 1}) stands for
// two connections that sent one byte each.
QList<QByteArray> bytes(std::initializer_list<int> modes)
{
    QList<QByteArray> result;
    for (const int mode : modes) {
        result.append(QByteArray(1, char(mode)));
    }
    return result;
}

// The request bytes of the server's connections, once `count` have arrived.
QList<QByteArray> recorded(const PreviewServer& server, qsizetype count)
{
    // The wait only gives the requests time to arrive. The whole list is returned, so a missing or
    // an additional recorded request shows up in the caller's comparison.
    server.waitForRequests(count);
    return server.requests();
}

// What one receive call did.
struct Received {
    // Set only when receive returns, so a finished run has either a transport or a failure, never
    // both.
    std::optional<Transport> transport;
    std::optional<Kind> failure;
    QList<Transport> frames;
    QList<QSize> sizes;
    int continueAsked = 0;
};

// The predicate is given a count that starts at 1. The client's first question comes before any
// frame, so `asked <= 5` lets five frames through and refuses at the sixth question.
Received receiveFrom(const PreviewServer& server, ORVOPreviewProfile profile, bool preferLegacy,
    const std::function<bool(int asked)>& shouldContinue, ORVOPreviewClient::Options options = shortOptions())
{
    Received result;
    // The callbacks write into a result that lives outside the guarded call, so frames delivered
    // before an exception are still there to be counted.
    result.failure = failureOf([&] {
        result.transport = ORVOPreviewClient::receive(
            server.address(), server.port(), profile, preferLegacy,
            [&] { return shouldContinue(++result.continueAsked); },
            [&](QImage image, Transport transport) {
                result.frames.append(transport);
                result.sizes.append(image.size());
            },
            options);
    });
    return result;
}

TEST(ORVOPreviewClient, FramingTestNeedsBothMarkersAndFourBytes)
{
    // The start marker FFD8 must come first and the end marker FFD9 last: one trailing 00 is
    // enough to refuse the data. Passing this test does not make data decodable; the bare markers
    // pass here and are refused by the decoder further down.
    const std::pair<const char*, bool> rows[] = {
        {"FFD8FFD9", true},
        {"FFD800FFD9", true},
        {"FFD8FF", false},
        {"FFD9FFD8", false},
        {"FFD8FFD900", false},
        {"00D8FFD9", false},
        {"", false},
    };
    for (const auto& [hex, expected] : rows) {
        EXPECT_EQ(ORVOPreviewClient::isJPEG(QByteArray::fromHex(hex)), expected) << hex;
    }
}

TEST(ORVOPreviewClient, SingleFrameExchangeSendsOneByteAndReturnsTheDecodableJPEG)
{
    PreviewServer server(loopback(1), planWith(PreviewFault::none));
    const QByteArray wall = ORVOPreviewClient::fetchJPEG(server.address(), server.port(), 1, shortTimeout);
    const QByteArray selected = ORVOPreviewClient::fetchJPEG(server.address(), server.port(), 2, shortTimeout);
    EXPECT_TRUE(ORVOPreviewClient::isJPEG(wall));
    EXPECT_EQ(QImage::fromData(wall).size(), QSize(160, 90));
    EXPECT_EQ(QImage::fromData(selected).size(), QSize(320, 180));
    EXPECT_EQ(recorded(server, 2), bytes({1, 2}));
}

TEST(ORVOPreviewClient, EveryFramingFaultOfASingleFrameEndsWithItsError)
{
    struct Row {
        PreviewFault fault;
        std::optional<Kind> expected;
    };
    // The maximum length is expected to succeed, which makes the upper bound inclusive. The
    // markers-only row has valid framing and still fails, so fetching must also check that the
    // payload decodes.
    const Row rows[] = {
        {PreviewFault::lengthZero, Kind::invalidLength},
        {PreviewFault::lengthTooLarge, Kind::invalidLength},
        {PreviewFault::lengthMaximum, std::nullopt},
        {PreviewFault::truncatedPayload, Kind::transportFailed},
        {PreviewFault::markersOnly, Kind::invalidJPEG},
        {PreviewFault::threeBytePayload, Kind::invalidJPEG},
        {PreviewFault::decompressionBomb, Kind::invalidJPEG},
        {PreviewFault::silentBeforeFirstFrame, Kind::transportFailed},
    };
    int n = 10;
    for (const Row& row : rows) {
        PreviewServer server(loopback(n++), planWith(row.fault));
        // Declared outside the call so its size can be checked afterwards; it stays empty when the
        // fetch throws.
        QByteArray payload;
        const auto failure = failureOf(
            [&] { payload = ORVOPreviewClient::fetchJPEG(server.address(), server.port(), 1, shortTimeout); });
        EXPECT_EQ(failure, row.expected) << int(row.fault);
        EXPECT_EQ(recorded(server, 1), bytes({1})) << int(row.fault);
        if (row.fault == PreviewFault::lengthMaximum) {
            EXPECT_EQ(payload.size(), ORVOPreviewClient::maximumFrameBytes);
        }
    }
}

// The limit fits a pixel total, not a side length: 1920 x 1080 is 2,073,600 pixels and passes in
// either orientation, 4096 x 16 is just 65,536 and passes, while 1921 x 1080 is 2,074,680 and is
// refused.
TEST(ORVOPreviewClient, DecoderRefusesFramesDeclaringMorePixelsThanAPreviewCarries)
{
    const QByteArray small = camerasim::PreviewJpeg::generate({64, 48}, 0);
    EXPECT_EQ(ORVOPreviewClient::decode(small).size(), QSize(64, 48));
    // Small payloads whose headers declare these sizes.
    const std::pair<QSize, bool> rows[] = {
        {{1280, 720}, true},
        {{1920, 1080}, true},
        {{1080, 1920}, true},
        {{4096, 16}, true},
        {{1921, 1080}, false},
        {{1080, 1921}, false},
        {{2048, 2048}, false},
        {{4096, 4096}, false},
        {{65500, 65500}, false},
    };
    for (const auto& [declared, decodes] : rows) {
        const QImage image = ORVOPreviewClient::decode(camerasim::PreviewJpeg::withDeclaredSize(small, declared));
        // A null QImage reports a size of 0 x 0, which is how a refusal shows here.
        EXPECT_EQ(image.size(), decodes ? declared : QSize(0, 0)) << declared.width() << "x" << declared.height();
    }
    EXPECT_TRUE(ORVOPreviewClient::decode(QByteArray::fromHex("FFD8FFD9")).isNull());
}

TEST(ORVOPreviewClient, StreamsOfHDFramesShowAndFramesDeclaring4096SquareAreInvalid)
{
    PreviewServerPlan plan = planWith(PreviewFault::none);
    plan.wallSize = {1280, 720};
    plan.selectedSize = {1920, 1080};
    plan.distinctFrames = 1;
    PreviewServer server(loopback(45), plan);
    const auto twoFrames = [](int asked) { return asked <= 2; };
    // HD frames take longer to produce, send and decode than the small ones, so this stream gets 2
    // s instead of 300 ms.
    const ORVOPreviewClient::Options options{2s, 2s, -1};
    const Received wall = receiveFrom(server, ORVOPreviewProfile::wall, false, twoFrames, options);
    EXPECT_FALSE(wall.failure);
    EXPECT_EQ(wall.sizes, QList<QSize>(2, QSize(1280, 720)));
    const Received selected = receiveFrom(server, ORVOPreviewProfile::selected, false, twoFrames, options);
    EXPECT_FALSE(selected.failure);
    EXPECT_EQ(selected.sizes, QList<QSize>(2, QSize(1920, 1080)));

    PreviewServerPlan bombs = planWith(PreviewFault::decompressionBomb);
    bombs.bombSize = {4096, 4096};
    PreviewServer bombing(loopback(46), bombs);
    for (const auto profile : {ORVOPreviewProfile::wall, ORVOPreviewProfile::selected}) {
        // The predicate never asks to stop, so the run can end only through the failure. The fault
        // also hits the fallback's single frame, hence no frame from either transport.
        const Received run = receiveFrom(bombing, profile, false, [](int) { return true; });
        EXPECT_EQ(run.failure, Kind::invalidJPEG) << rawValue(profile).toStdString();
        EXPECT_TRUE(run.frames.isEmpty()) << rawValue(profile).toStdString();
    }
}

TEST(ORVOPreviewClient, HostsThatAreNotDottedIPv4AreRefusedBeforeAnyConnection)
{
    PreviewServer server(loopback(30), planWith(PreviewFault::none));
    // Several entries resemble the server's own address, so a lenient parser would reach it and
    // leave a request behind. The embedded null would cut a C string down to a valid address,
    // "127.1" is a short form some parsers expand, and the last entry ends in full-width digits
    // that Unicode-aware digit checks accept.
    const QString hosts[] = {"localhost", "::1", "", "127.13.1.30 ", " 127.13.1.30", "127.1", "256.0.0.1",
        "127.13.1.30:80", QString("127.13.1.30") + QChar(0) + "x", "camera.local", "127.13.1.３０"};
    for (const QString& host : hosts) {
        const auto started = std::chrono::steady_clock::now();
        EXPECT_EQ(
            failureOf([&] { ORVOPreviewClient::fetchJPEG(host, server.port(), 1, longTimeout); }), Kind::invalidHost)
            << host.toStdString();
        EXPECT_LT(std::chrono::steady_clock::now() - started, wellBeforeTheLongTimeout) << host.toStdString();
    }
    EXPECT_TRUE(server.requests().isEmpty());
}

TEST(ORVOPreviewClient, ConnectToARefusingOrStalledCameraFailsWithinTheTimeOut)
{
    // The server picks a port and is destroyed at the end of the block, which leaves a port number
    // with no listener behind it.
    quint16 closedPort = 0;
    {
        PreviewServer gone(loopback(31));
        closedPort = gone.port();
    }
    EXPECT_EQ(failureOf([&] { ORVOPreviewClient::fetchJPEG(loopback(31), closedPort, 1, shortTimeout); }),
        Kind::connectionFailed);

    // A connect to a full accept queue only fails by itself after the
    // kernel's SYN retries, which take minutes; the client gives up at its
    // time-out.
    PreviewServer stalled(loopback(32), planWith(PreviewFault::acceptQueueFull));
    const auto started = std::chrono::steady_clock::now();
    EXPECT_EQ(failureOf([&] { ORVOPreviewClient::fetchJPEG(stalled.address(), stalled.port(), 1, shortTimeout); }),
        Kind::connectionFailed);
    const auto took = std::chrono::steady_clock::now() - started;
    // The lower bound shows that the client really waited instead of failing at once; 20 ms are
    // allowed for timer and clock differences.
    EXPECT_GE(took, shortTimeout - 20ms);
    EXPECT_LT(took, wellBeforeTheLongTimeout);
    EXPECT_TRUE(stalled.requests().isEmpty());
}

TEST(ORVOPreviewClient, WakeUpEndsAStalledConnectAndASilentReadAtOnce)
{
    PreviewServer stalled(loopback(33), planWith(PreviewFault::acceptQueueFull));
    PreviewServer silent(loopback(34), planWith(PreviewFault::silentBeforeFirstFrame));
    for (const PreviewServer* server : {&stalled, &silent}) {
        // Each server gets a fresh descriptor, because an eventfd that has been written to stays
        // readable until it is read.
        const int wake = ::eventfd(0, EFD_CLOEXEC);
        std::thread waker([wake] {
            std::this_thread::sleep_for(100ms);
            // An eventfd takes writes of eight bytes, so the value must be a 64-bit integer.
            const quint64 one = 1;
            [[maybe_unused]] const auto written = ::write(wake, &one, sizeof one);
        });
        const auto started = std::chrono::steady_clock::now();
        const Received run = receiveFrom(
            *server, ORVOPreviewProfile::wall, false, [](int) { return false; }, {longTimeout, longTimeout, wake});
        const auto took = std::chrono::steady_clock::now() - started;
        // Joining comes before the close; otherwise the thread could write to a closed descriptor,
        // or to another file that had reused its number.
        waker.join();
        ::close(wake);
        EXPECT_TRUE(run.failure.has_value() || run.transport == Transport::persistent);
        EXPECT_LT(took, wellBeforeTheLongTimeout);
    }
}

TEST(ORVOPreviewClient, PersistentStreamDeliversFramesUntilToldToStop)
{
    PreviewServer server(loopback(40), planWith(PreviewFault::none));
    const Received wall = receiveFrom(server, ORVOPreviewProfile::wall, false, [](int asked) { return asked <= 5; });
    EXPECT_EQ(wall.transport, Transport::persistent);
    EXPECT_FALSE(wall.failure);
    // Asked after the request byte and after each of the five frames.
    EXPECT_EQ(wall.frames, QList<Transport>(5, Transport::persistent));
    EXPECT_EQ(wall.continueAsked, 6);
    EXPECT_EQ(wall.sizes.front(), QSize(160, 90));

    const Received selected
        = receiveFrom(server, ORVOPreviewProfile::selected, false, [](int asked) { return asked <= 2; });
    EXPECT_EQ(selected.transport, Transport::persistent);
    EXPECT_EQ(selected.sizes, QList<QSize>(2, QSize(320, 180)));

    // Being told to stop is a normal end, not a failure: the transport is still reported as
    // persistent.
    const Received notWanted = receiveFrom(server, ORVOPreviewProfile::wall, false, [](int) { return false; });
    EXPECT_EQ(notWanted.transport, Transport::persistent);
    EXPECT_TRUE(notWanted.frames.isEmpty());
    EXPECT_EQ(notWanted.continueAsked, 1);

    // The last 4 belongs to the run that wanted no frames: the request byte goes out before the
    // first question is asked.
    EXPECT_EQ(recorded(server, 3), bytes({4, 5, 4}));
}

TEST(ORVOPreviewClient, FailureBeforeTheFirstFrameFallsBackToOneSingleFrame)
{
    struct Row {
        const char* what;
        PreviewFault fault;
        PreviewFaultScope scope;
        ORVOPreviewProfile profile;
        std::optional<Transport> transport;
        std::optional<Kind> failure;
        QList<QByteArray> requests;
    };
    // The first expected byte opens the stream and the second asks for a single frame of the same
    // profile, so 4 is followed by 1 and 5 by 2. Rows limited to persistent requests recover; rows
    // that break every request end with the fallback's error.
    const Row rows[] = {
        {"persistent refused", PreviewFault::persistentRefused, PreviewFaultScope::everyRequest,
            ORVOPreviewProfile::wall, Transport::legacy, std::nullopt, bytes({4, 1})},
        {"persistent refused, selected", PreviewFault::persistentRefused, PreviewFaultScope::everyRequest,
            ORVOPreviewProfile::selected, Transport::legacy, std::nullopt, bytes({5, 2})},
        {"silent stream", PreviewFault::silentBeforeFirstFrame, PreviewFaultScope::persistentRequests,
            ORVOPreviewProfile::wall, Transport::legacy, std::nullopt, bytes({4, 1})},
        {"invalid first frame", PreviewFault::markersOnly, PreviewFaultScope::persistentRequests,
            ORVOPreviewProfile::wall, Transport::legacy, std::nullopt, bytes({4, 1})},
        {"rejected first length", PreviewFault::lengthTooLarge, PreviewFaultScope::persistentRequests,
            ORVOPreviewProfile::wall, Transport::legacy, std::nullopt, bytes({4, 1})},
        {"the fallback's own failure is thrown", PreviewFault::silentBeforeFirstFrame, PreviewFaultScope::everyRequest,
            ORVOPreviewProfile::wall, std::nullopt, Kind::transportFailed, bytes({4, 1})},
        {"bomb on both", PreviewFault::decompressionBomb, PreviewFaultScope::everyRequest, ORVOPreviewProfile::wall,
            std::nullopt, Kind::invalidJPEG, bytes({4, 1})},
    };
    int n = 50;
    for (const Row& row : rows) {
        PreviewServer server(loopback(n++), planWith(row.fault, row.scope));
        const Received run = receiveFrom(server, row.profile, false, [](int) { return true; });
        EXPECT_EQ(run.transport, row.transport) << row.what;
        EXPECT_EQ(run.failure, row.failure) << row.what;
        // A successful fallback delivers exactly one frame, marked legacy; a failed one delivers
        // none.
        EXPECT_EQ(run.frames, row.transport ? QList<Transport>{Transport::legacy} : QList<Transport>{}) << row.what;
        EXPECT_EQ(recorded(server, row.requests.size()), row.requests) << row.what;
    }
}

TEST(ORVOPreviewClient, NoFallbackWhenTheStreamIsNoLongerWantedOrCannotBeReached)
{
    // Told to stop after the failed first frame: the stream's failure, and no
    // second request.
    PreviewServer refusing(loopback(60), planWith(PreviewFault::persistentRefused));
    // Yes to the first question lets the client wait for a frame; no to the second, asked after
    // the failure, keeps it from falling back.
    const Received stopped
        = receiveFrom(refusing, ORVOPreviewProfile::wall, false, [](int asked) { return asked == 1; });
    EXPECT_EQ(stopped.failure, Kind::transportFailed);
    EXPECT_EQ(recorded(refusing, 1), bytes({4}));

    // A refused connection falls back too, and the fallback's connection
    // failure is what ends the run.
    quint16 closedPort = 0;
    {
        PreviewServer gone(loopback(61));
        closedPort = gone.port();
    }
    // Calls the client directly because the wrapper needs a living server, and this one is already
    // gone.
    Received refused;
    refused.failure = failureOf([&] {
        ORVOPreviewClient::receive(
            loopback(61), closedPort, ORVOPreviewProfile::wall, false, [] { return true; }, [](QImage, Transport) {},
            shortOptions());
    });
    EXPECT_EQ(refused.failure, Kind::connectionFailed);
}

TEST(ORVOPreviewClient, FailureAfterDeliveredFramesEndsTheRunWithoutFallback)
{
    PreviewServerPlan invalidLater = planWith(PreviewFault::invalidAfterFrames);
    invalidLater.goodFramesBeforeFault = 3;
    PreviewServer invalid(loopback(70), invalidLater);
    // The predicate keeps agreeing, so it is the delivered frames that rule out a fallback. Three
    // good frames arrive, the fourth is invalid, and the server sees no request byte 1.
    const Received afterThree = receiveFrom(invalid, ORVOPreviewProfile::wall, false, [](int) { return true; });
    EXPECT_EQ(afterThree.failure, Kind::invalidJPEG);
    EXPECT_EQ(afterThree.frames.size(), 3);
    EXPECT_EQ(recorded(invalid, 1), bytes({4}));

    PreviewServer silent(loopback(71), planWith(PreviewFault::silentAfterFirstFrame));
    const Received afterOne = receiveFrom(silent, ORVOPreviewProfile::selected, false, [](int) { return true; });
    EXPECT_EQ(afterOne.failure, Kind::transportFailed);
    EXPECT_EQ(afterOne.frames.size(), 1);
    EXPECT_EQ(recorded(silent, 1), bytes({5}));
}

TEST(ORVOPreviewClient, PreferredSingleFrameAsksNothingAndMakesOneRequest)
{
    PreviewServer server(loopback(80), planWith(PreviewFault::none));
    // The predicate would refuse at once, yet the frame arrives: with the single-frame transport
    // preferred, it is never consulted.
    const Received wall = receiveFrom(server, ORVOPreviewProfile::wall, true, [](int) { return false; });
    EXPECT_EQ(wall.transport, Transport::legacy);
    EXPECT_EQ(wall.frames, QList<Transport>{Transport::legacy});
    EXPECT_EQ(wall.continueAsked, 0);

    // The plan changes on the running server while its request list carries on, so the final check
    // covers both runs.
    server.setPlan(planWith(PreviewFault::threeBytePayload));
    const Received broken = receiveFrom(server, ORVOPreviewProfile::selected, true, [](int) { return true; });
    EXPECT_EQ(broken.failure, Kind::invalidJPEG);
    EXPECT_EQ(broken.continueAsked, 0);
    EXPECT_EQ(recorded(server, 2), bytes({1, 2}));
}

} // namespace
} // namespace orvo
