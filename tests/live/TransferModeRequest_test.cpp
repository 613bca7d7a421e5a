/*
 * Runs LiveCameraDiscovery against simulated cameras on loopback and checks what a Transfer Mode
 * request sends and which states it publishes. In each test start() comes first, then
 * onlineCamera() puts a camera on the discovery's list and hands back the listed entry for
 * requestTransferMode(). The outcome is read from two sides: the simulator's record of received
 * datagrams, through commandsTo(), and the states gathered in events, through statesOf(). Replies
 * come from a camera's script or, with manualReplies(), from the test itself through reply().
 * Silence is tested by spinning the event loop past the expiry and counting states again.
 */
#include "LiveLinkTestRig.h"

#include "CameraStatusEnvelope.h"
#include "RecordedCameraRequest.h"
#include "live/LiveCameraDiscovery.h"
#include "live/TransferModeCommand.h"
#include "model/UUIDText.h"
#include "support/EventLoop.h"
#include "support/Printing.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QJsonDocument>

#include <gtest/gtest.h>

#include <memory>

using namespace orvo;
using namespace orvo::test;
using namespace std::chrono_literals;
using camerasim::SimulatedCamera;
using camerasim::SimulatedCameraConfig;
using camerasim::TransferModeReplyEnvelope;
using camerasim::TransferModeScript;
using camerasim::TransferReplyFault;

namespace orvo {
// googletest finds this by argument-dependent lookup, so it has to stand in the namespace of the
// state type. The request id is not printed: two states that differ only there look alike in a
// failure message.
void PrintTo(const TransferModeRequestState& state, std::ostream* out)
{
    *out << "{" << state.cameraID.toStdString() << ", \"" << state.message.toStdString() << "\""
         << (state.isFailure ? ", failure" : "") << "}";
}
} // namespace orvo

namespace {

// The id this computer sends as the command's sender, and the one a reply has to name as its
// target. It must be plain UUID text: the same id in braces is refused, as
// RefusedAtOnceWithoutSending shows.
const QString kCollector = QStringLiteral("3f2504e0-4f89-41d3-9a0c-0305e82c3301");

// For requests whose replies must arrive before they expire: far longer
// than a reply over loopback takes on a busy machine. Waits meant to see
// an expiry that must not happen last a second longer.
constexpr auto kReplyExpiry = 2s;
constexpr auto kPastTheExpiry = kReplyExpiry + 1s;

// One datagram a camera received, kept both raw and parsed: the fields are checked on the object,
// and the exact written form on the bytes.
struct SentCommand {
    QByteArray bytes;
    QJsonObject command;
    // The UDP port the command came from, which shows whether it left through the discovery's own
    // socket.
    quint16 fromPort = 0;
};

// The helpers dereference cameras, discovery and events without a check, so a test calls start()
// before it uses them.
class TransferModeTest : public ::testing::Test {
protected:
    // Each test passes a number of its own, 20 to 27, and so asks for its own loopback network.
    // The expiry is chosen by what the test awaits: kReplyExpiry where replies must win, 300 ms
    // where the expiry itself, or the lack of one, is what counts.
    void start(int test, std::chrono::milliseconds expiry)
    {
        // The cameras come before the discovery because its configuration needs the UDP port they
        // listen on.
        cameras = std::make_unique<LoopbackCameras>(loopbackNetwork(test));
        LiveLinkConfig config = probingConfig(clock);
        config.cameraCommandPort = cameras->udpPort();
        config.transferRequestExpiry = expiry;
        discovery = std::make_unique<LiveCameraDiscovery>(config);
        // Attached before the event loop runs again, so that the recording starts ahead of any
        // request.
        events = std::make_unique<PublishedEvents>(*discovery);
        // The port is 0 until the socket is bound. Cameras are told to send to this port, so
        // onlineCamera() and reply() would aim at port 0 without this wait.
        ASSERT_TRUE(waitUntil([&] { return discovery->boundPort() != 0; }));
    }

    // A camera heard just now, as the list holds it.
    LiveCamera onlineCamera(int number, TransferModeScript script = {}, SimulatedCameraConfig config = {})
    {
        // The port and the script are set here over whatever the caller's config holds; its other
        // settings, such as alternateAddress, are kept.
        config.destinationPort = discovery->boundPort();
        config.transferMode = script;
        SimulatedCamera& camera = cameras->add(number, config);
        camera.sendStatus();
        // The simulated camera announces itself by this id: number 1 is awaited as cam-1. reply()
        // builds its sender the same way.
        const QString id = QStringLiteral("cam-%1").arg(number);
        // An EXPECT and not an ASSERT, since a fatal assertion cannot stand in a function that
        // returns a value. After a time-out the failure is recorded and the caller gets a default
        // LiveCamera.
        EXPECT_TRUE(waitUntil([&] { return findCamera(*discovery, id); }));
        const LiveCamera* listed = findCamera(*discovery, id);
        return listed ? *listed : LiveCamera{};
    }

    // Looks a camera up by its address in the test's network, not by its id. An unknown number
    // throws, which googletest reports as a failure of the test.
    SimulatedCamera& simulated(int number)
    {
        for (SimulatedCamera* camera : cameras->simulator().cameras())
            if (camera->address() == cameras->host(number))
                return *camera;
        throw std::logic_error("no such camera");
    }

    // The Transfer Mode commands a camera received.
    QList<SentCommand> commandsTo(const QString& cameraID) const
    {
        // The simulator keeps the requests of all cameras and kinds in one list. Only datagrams
        // count here, so an identity probe is not taken for a command.
        QList<SentCommand> commands;
        for (const camerasim::RecordedCameraRequest& request : cameras->simulator().requests()) {
            if (request.kind != camerasim::RecordedCameraRequest::Kind::datagram || request.cameraID != cameraID)
                continue;
            // Bytes that are not a JSON object give an empty object, so a malformed command still
            // counts and then fails the checks of its fields.
            commands.append({request.bytes, QJsonDocument::fromJson(request.bytes).object(), request.peerPort});
        }
        return commands;
    }

    // The states published for one request, in order.
    QList<TransferModeRequestState> statesOf(const QString& requestID) const
    {
        // The recorded states of all requests are mixed in one list; filtering by id keeps their
        // order and lets requests that overlap be checked apart.
        QList<TransferModeRequestState> states;
        for (const TransferModeRequestState& state : events->requestStates)
            if (state.requestID == requestID)
                states.append(state);
        return states;
    }

    // True as soon as there are at least this many states, so it does not rule out extra ones. A
    // test that needs an exact count compares the whole list or its size afterwards. The long
    // limit costs time only when a state fails to come.
    bool waitForStates(const QString& requestID, qsizetype count, std::chrono::milliseconds limit = 30s)
    {
        return waitUntil([&] { return statesOf(requestID).size() >= count; }, limit);
    }

    // Answers a command by hand, from the camera's own address.
    void reply(int number, const QString& requestID, const QString& action, const QString& type = "command",
        std::optional<QJsonValue> accepted = std::nullopt)
    {
        // Each field can be wrong on purpose, which is why type and action are plain texts.
        // Without a value, accepted stays unset, as the pending replies here leave it.
        TransferModeReplyEnvelope envelope;
        envelope.type = type;
        envelope.sender = QStringLiteral("cam-%1").arg(number);
        envelope.action = action;
        envelope.requestID = requestID;
        envelope.target = kCollector;
        envelope.accepted = accepted;
        simulated(number).sendTransferModeReply(envelope, QStringLiteral("127.0.0.1"), discovery->boundPort());
    }

    // The expected state, with id and name taken from the listed camera. The comparison covers the
    // request id too, so a right message under a wrong request fails.
    static TransferModeRequestState state(
        const QString& requestID, const LiveCamera& camera, const QString& message, bool failure = false)
    {
        return {requestID, camera.id, camera.name, message, failure};
    }

    // These messages are spelled out so that a change of wording fails a test. The 30 seconds are
    // fixed text: they stay the same though the tests configure expiries of 300 ms or 2 s.
    static QString sent(const LiveCamera& camera)
    {
        return QStringLiteral("Request sent \u2014 approve on ") + camera.name + QStringLiteral(" within 30 seconds.");
    }
    // Shown after a pending reply, and shown again for each further one.
    static QString awaiting(const LiveCamera& camera)
    {
        return QStringLiteral("Approve the request on ") + camera.name + QStringLiteral(" within 30 seconds.");
    }
    // Expected with the failure flag set, unlike the sent, awaiting and approved states.
    static QString expired(const LiveCamera& camera)
    {
        return QStringLiteral("Request expired \u2014 ask ") + camera.name + QStringLiteral(" again.");
    }
    static QString approved() { return QStringLiteral("Approved \u2014 waiting for secure Transfer Mode."); }

    // Members are destroyed in reverse order: the recorder goes before the discovery it was built
    // on, and the clock and the cameras outlive both.
    ManualClock clock;
    std::unique_ptr<LoopbackCameras> cameras;
    std::unique_ptr<LiveCameraDiscovery> discovery;
    std::unique_ptr<PublishedEvents> events;
};

// A camera that records commands but answers none by itself, so that the test decides when each
// reply goes out and what it says.
TransferModeScript manualReplies()
{
    TransferModeScript script;
    script.autoReply = false;
    return script;
}

} // namespace

// The plain course of a request with the default script, which answers with a pending reply and
// then an approval.
TEST_F(TransferModeTest, CommandGoesToTheCameraAndItsApprovalIsShown)
{
    start(20, kReplyExpiry);
    const LiveCamera camera = onlineCamera(1);
    // The blanks in the name are there to be tidied: runs of spaces, tab and newline become one
    // space and the ends are trimmed, so the payload below must hold "Edit Bay Mac".
    const QString requestID = discovery->requestTransferMode(camera, kCollector, "  Edit \t Bay\n  Mac ");
    EXPECT_TRUE(isStandardUUIDText(requestID)) << requestID.toStdString();
    EXPECT_EQ(requestID, requestID.toUpper());
    // Nothing is published during the call.
    EXPECT_FALSE(discovery->transferModeRequest());

    // Three states: sent at once, awaiting after the pending reply, approved after the
    // acknowledgement.
    ASSERT_TRUE(waitForStates(requestID, 3));
    EXPECT_EQ(statesOf(requestID),
        (QList<TransferModeRequestState>{state(requestID, camera, sent(camera)),
            state(requestID, camera, awaiting(camera)), state(requestID, camera, approved())}));

    const QList<SentCommand> commands = commandsTo(camera.id);
    // Exactly one, so the command is not repeated while the reply is on its way.
    ASSERT_EQ(commands.size(), 1);
    const SentCommand& command = commands.first();
    // The command leaves from the socket that listens, so an answer to its source port reaches the
    // discovery.
    EXPECT_EQ(command.fromPort, discovery->boundPort());
    // Writing the parsed object again must give the same bytes. This holds only for compact JSON
    // with its keys in Qt's sorted order.
    EXPECT_EQ(command.bytes, QJsonDocument(command.command).toJson(QJsonDocument::Compact));
    EXPECT_EQ(command.command.value("v"), QJsonValue(1));
    EXPECT_EQ(command.command.value("type"), QJsonValue("command"));
    EXPECT_EQ(command.command.value("sender"), QJsonValue(kCollector));
    // The injected wall clock stands still: sentMs is its time exactly.
    EXPECT_EQ(command.command.value("sentMs").toInteger(), clock.now().toMSecsSinceEpoch());
    // The payload is compared as a whole object, so an extra key fails as well as a missing one.
    EXPECT_EQ(command.command.value("payload").toObject(),
        (QJsonObject{{"action", "REQUEST_TRANSFER_MODE"}, {"target", camera.id}, {"requestId", requestID},
            {"collectorName", "Edit Bay Mac"}}));

    // Acknowledged: no expiry follows.
    spin(kPastTheExpiry);
    EXPECT_EQ(statesOf(requestID).size(), 3);
}

// Only the JSON value true approves. The number 1, the text "true" and a missing key all decline,
// and a decline shows the camera's reason, trimmed, or a standard text when nothing but blanks is
// left of it.
TEST_F(TransferModeTest, AcknowledgementsApproveOnlyWithTrue)
{
    start(21, kReplyExpiry);
    struct Case {
        const char* name;
        bool sendPending;
        std::optional<QJsonValue> accepted;
        std::optional<QString> error;
        QString message;
        bool failure;
    };
    const Case cases[] = {
        {"approved, its error text ignored", true, QJsonValue(true), "ignored", approved(), false},
        {"approved without a pending reply", false, QJsonValue(true), std::nullopt, approved(), false},
        {"declined with a reason", true, QJsonValue(false), "  Busy recording.\n", "Busy recording.", true},
        {"declined without a reason", true, QJsonValue(false), std::nullopt, "Transfer Mode was declined.", true},
        {"a reason of blanks only", true, QJsonValue(false), " \t ", "Transfer Mode was declined.", true},
        {"accepted as the number 1", true, QJsonValue(1), std::nullopt, "Transfer Mode was declined.", true},
        {"accepted as the word true", true, QJsonValue("true"), std::nullopt, "Transfer Mode was declined.", true},
        {"no accepted key", true, std::nullopt, std::nullopt, "Transfer Mode was declined.", true},
    };
    int number = 0;
    for (const Case& c : cases) {
        TransferModeScript script;
        script.sendPending = c.sendPending;
        script.accepted = c.accepted;
        script.error = c.error;
        // Each case gets a camera of its own, cam-1 to cam-8, because the script is fixed when the
        // camera is added.
        const LiveCamera camera = onlineCamera(++number, script);
        const QString requestID = discovery->requestTransferMode(camera, kCollector, "Mac");
        // A pending reply adds the awaiting state: sent, awaiting, result make 3, and without it
        // sent and result make 2.
        const qsizetype count = c.sendPending ? 3 : 2;
        ASSERT_TRUE(waitForStates(requestID, count)) << c.name;
        EXPECT_EQ(statesOf(requestID).last(), state(requestID, camera, c.message, c.failure)) << c.name;
        EXPECT_EQ(statesOf(requestID).first(), state(requestID, camera, sent(camera))) << c.name;
    }
    // Every request ended with its acknowledgement; none expires.
    const qsizetype published = events->requestStates.size();
    spin(kPastTheExpiry);
    // With seven cases of three states and one of two, 23 states are due by now. The total catches
    // a late state of any request, not just of the last.
    EXPECT_EQ(events->requestStates.size(), published);
}

// Each case spoils one thing that ties a reply to its request. Such a reply must be passed over
// without a trace, so the request ends by its expiry.
TEST_F(TransferModeTest, RepliesNotFromTheAskedCameraForThisComputerLetTheRequestExpire)
{
    start(22, 300ms);
    struct Case {
        const char* name;
        TransferReplyFault fault;
    };
    const Case cases[] = {
        {"another request id", TransferReplyFault::wrongRequestID},
        {"another camera as sender", TransferReplyFault::wrongSender},
        {"another collector as target", TransferReplyFault::wrongTarget},
        {"from another address", TransferReplyFault::fromOtherAddress},
    };
    int number = 0;
    for (const Case& c : cases) {
        TransferModeScript script;
        script.fault = c.fault;
        SimulatedCameraConfig config;
        // Uses the number before it is raised on the next line: the first case has camera 1 and
        // the other address at host 100, the last has camera 4 and host 103. The two ranges do not
        // meet.
        config.alternateAddress = cameras->host(100 + number);
        const LiveCamera camera = onlineCamera(++number, script, config);
        const QString requestID = discovery->requestTransferMode(camera, kCollector, "Mac");
        ASSERT_TRUE(waitForStates(requestID, 2)) << c.name;
        // Comparing the full list shows that no awaiting or approved state slipped in between.
        EXPECT_EQ(statesOf(requestID),
            (QList<TransferModeRequestState>{
                state(requestID, camera, sent(camera)), state(requestID, camera, expired(camera), true)}))
            << c.name;
        // The camera did get the command, so the expiry came from its reply being ignored and not
        // from a lost request.
        EXPECT_EQ(commandsTo(camera.id).size(), 1) << c.name;
    }
}

// Covers which spellings of a reply count, and that a request has one lifetime: it starts with the
// request, later pending replies do not extend it, and an acknowledgement or the expiry ends it.
TEST_F(TransferModeTest, ReplyFormAndLifetime)
{
    start(23, kReplyExpiry);
    const LiveCamera camera = onlineCamera(1, manualReplies());
    QElapsedTimer sinceRequest;
    // Started before the request, so the measured time is never shorter than the request's real
    // age.
    sinceRequest.start();
    const QString first = discovery->requestTransferMode(camera, kCollector, "Mac");
    ASSERT_TRUE(waitUntil([&] { return commandsTo(camera.id).size() == 1; }));

    // A type in capitals is a reply; an action in lower case is not.
    reply(1, first, "TRANSFER_MODE_PENDING", "COMMAND");
    ASSERT_TRUE(waitForStates(first, 2));
    EXPECT_EQ(statesOf(first).last(), state(first, camera, awaiting(camera)));
    // Both of these carry accepted as true, so if either were taken the next state would be the
    // approval instead of the awaiting state expected below.
    reply(1, first, "transfer_mode_ack", "command", QJsonValue(true));
    reply(1, first, "TRANSFER_MODE_ACK", "status", QJsonValue(true));
    // A later pending reply shows again but does not restart the expiry:
    // had it restarted, the expiry could come no sooner than a whole
    // expiry after this reply was sent (the bound keeps a little of that
    // for a timer's rounding; a busy machine only delays it further).
    spin(kReplyExpiry / 2);
    const qint64 laterPendingSent = sinceRequest.elapsed();
    // With the 2000 ms expiry and a pending reply about 1000 ms in, a restarted expiry would come
    // at 3000 ms or later, and the bound is 2900. The true expiry is due near 2000, which leaves
    // room for a slow machine.
    const qint64 restartedExpiry = laterPendingSent + std::chrono::milliseconds(kReplyExpiry).count() - 100;
    reply(1, first, "TRANSFER_MODE_PENDING");
    ASSERT_TRUE(waitForStates(first, 3));
    EXPECT_EQ(statesOf(first).last(), state(first, camera, awaiting(camera)));
    ASSERT_TRUE(waitForStates(first, 4));
    // Read right after the fourth state arrived, so this is the time of the expiry.
    EXPECT_LT(sinceRequest.elapsed(), restartedExpiry);
    EXPECT_EQ(statesOf(first).last(), state(first, camera, expired(camera), true));
    // After the expiry nothing is waiting for a reply.
    reply(1, first, "TRANSFER_MODE_ACK", "command", QJsonValue(true));
    spin(100ms);
    // Still four: sent, awaiting, awaiting, expired.
    EXPECT_EQ(statesOf(first).size(), 4);

    // An acknowledgement ends the request: a second one is ignored.
    const QString second = discovery->requestTransferMode(camera, kCollector, "Mac");
    ASSERT_TRUE(waitForStates(second, 1));
    // A type in mixed case counts too, and an acknowledgement needs no pending reply before it.
    reply(1, second, "TRANSFER_MODE_ACK", "Command", QJsonValue(true));
    ASSERT_TRUE(waitForStates(second, 2));
    reply(1, second, "TRANSFER_MODE_ACK", "command", QJsonValue(false));
    spin(1000ms);
    // Had the second acknowledgement counted, a declined state would follow the approval here.
    EXPECT_EQ(statesOf(second),
        (QList<TransferModeRequestState>{state(second, camera, sent(camera)), state(second, camera, approved())}));
    EXPECT_EQ(discovery->transferModeRequest(), state(second, camera, approved()));
}

// Several requests can wait at once, but the discovery shows one state. A reply to any waiting
// request takes that place, while an expiry is published only if its own request is the one shown.
TEST_F(TransferModeTest, LatestStateWinsButOnlyTheShownRequestExpires)
{
    start(24, kReplyExpiry);
    const LiveCamera a = onlineCamera(1, manualReplies());
    const LiveCamera b = onlineCamera(2, manualReplies());

    // A's late acknowledgement replaces B's state.
    const QString fromA = discovery->requestTransferMode(a, kCollector, "Mac");
    const QString fromB = discovery->requestTransferMode(b, kCollector, "Mac");
    // B was asked last, so once its state is out B is the one shown, and A's reply then has
    // something to replace.
    ASSERT_TRUE(waitForStates(fromB, 1));
    reply(1, fromA, "TRANSFER_MODE_ACK", "command", QJsonValue(true));
    ASSERT_TRUE(waitForStates(fromA, 2));
    EXPECT_EQ(discovery->transferModeRequest(), state(fromA, a, approved()));
    // B's expiry does not replace A's state either.
    spin(kPastTheExpiry);
    EXPECT_EQ(discovery->transferModeRequest(), state(fromA, a, approved()));
    // Only the sent state: B's request ran out without publishing anything.
    EXPECT_EQ(statesOf(fromB).size(), 1);

    // A's expiry while B's request is shown leaves B's; then B's own expires.
    const QString againA = discovery->requestTransferMode(a, kCollector, "Mac");
    ASSERT_TRUE(waitForStates(againA, 1));
    const QString againB = discovery->requestTransferMode(b, kCollector, "Mac");
    ASSERT_TRUE(waitForStates(againB, 2));
    // A was asked first, so its expiry fell due before B's, at a time when B was shown. It left no
    // state.
    EXPECT_EQ(statesOf(againA).size(), 1);
    EXPECT_EQ(discovery->transferModeRequest(), state(againB, b, expired(b), true));
}

// A refused request returns an empty id, yet publishes a failure state with an id of its own, and
// no command leaves.
TEST_F(TransferModeTest, RefusedAtOnceWithoutSending)
{
    start(25, 300ms);
    const LiveCamera camera = onlineCamera(1);
    struct Case {
        const char* name;
        QString collectorID;
        std::chrono::milliseconds silence;
    };
    const Case cases[] = {
        {"a collector id that is not UUID text", "collector-1", 0ms},
        {"a collector id in braces", "{" + kCollector + "}", 0ms},
        {"a camera last heard 7 s ago", kCollector, 7s},
    };
    for (const Case& c : cases) {
        // The clock is moved only for the silent camera, and it does not go back. That case
        // therefore stands last: after it the camera would be too old for the cases on collector
        // ids.
        clock.advance(c.silence);
        // The refusal text is the same in all cases and the call returns no id, so a new refusal
        // can be told from the previous one only by its changed request id.
        const QString before = discovery->transferModeRequest() ? discovery->transferModeRequest()->requestID : "";
        EXPECT_EQ(discovery->requestTransferMode(camera, c.collectorID, "Mac"), QString()) << c.name;
        ASSERT_TRUE(waitUntil([&] {
            return discovery->transferModeRequest() && discovery->transferModeRequest()->requestID != before;
        })) << c.name;
        const TransferModeRequestState shown = *discovery->transferModeRequest();
        EXPECT_TRUE(isStandardUUIDText(shown.requestID)) << c.name;
        EXPECT_EQ(shown, state(shown.requestID, camera, "This camera is not ready for a transfer request.", true))
            << c.name;
    }
    // Gives a command sent by mistake time to arrive before the camera's record is checked.
    spin(100ms);
    EXPECT_TRUE(commandsTo(camera.id).isEmpty());
}

// Unlike a refusal, a request that passes the first checks returns its id and publishes the sent
// state even when sending then fails; the failure follows as a second state.
TEST_F(TransferModeTest, SendFailuresAreShownAfterTheSentState)
{
    start(26, 300ms);
    const LiveCamera camera = onlineCamera(1);

    // A host the command cannot be sent to.
    LiveCamera unreachable = camera;
    // The camera was heard just now and the collector id is good, so only the missing host can
    // stop this request.
    unreachable.host.clear();
    const QString lost = discovery->requestTransferMode(unreachable, kCollector, "Mac");
    EXPECT_FALSE(lost.isEmpty());
    ASSERT_TRUE(waitForStates(lost, 2));
    EXPECT_EQ(statesOf(lost).first(), state(lost, camera, sent(camera)));
    EXPECT_EQ(
        statesOf(lost).last(), state(lost, camera, "The transfer request could not reach " + camera.name + ".", true));

    // Without the discovery socket the request still has an id.
    discovery->stop();
    // The request must find the socket closed, or it would go out as usual.
    ASSERT_TRUE(waitUntil([&] { return !discovery->isListening(); }));
    const QString closed = discovery->requestTransferMode(camera, kCollector, "Mac");
    EXPECT_FALSE(closed.isEmpty());
    ASSERT_TRUE(waitForStates(closed, 2));
    EXPECT_EQ(statesOf(closed),
        (QList<TransferModeRequestState>{state(closed, camera, sent(camera)),
            state(closed, camera, "Orvo network discovery is not available.", true)}));
    // Neither made a pending request that could expire.
    spin(500ms);
    // The 500 ms just spent are longer than the 300 ms expiry, so an expiry left behind would have
    // added a third state.
    EXPECT_EQ(statesOf(lost).size(), 2);
    EXPECT_EQ(statesOf(closed).size(), 2);
    EXPECT_TRUE(commandsTo(camera.id).isEmpty());
}

// Destroying the discovery must neither wait for an open probe nor leave a timer or a queued call
// that later touches the object.
TEST_F(TransferModeTest, DestructionEndsProbesAndPendingRequestsAtOnce)
{
    start(27, 300ms);
    const LiveCamera camera = onlineCamera(1, manualReplies());
    SimulatedCameraConfig silent;
    // This camera holds up its identity reply, so the probe of it is still open when the discovery
    // goes.
    silent.identity.mode = camerasim::IdentityScript::Mode::stall;
    cameras->add(2, silent);
    // The first discovery only served to get the listed camera. It goes so that the one built
    // below is alone.
    discovery.reset();
    events.reset();

    // A discovery with a long probe time-out, a running scan, a pending
    // request and a publication still queued when it goes.
    LiveLinkConfig config = probingConfig(clock);
    config.cameraCommandPort = cameras->udpPort();
    config.cameraTCPPort = cameras->tcpPort();
    // A probe time-out far longer than destruction takes on the busiest
    // machine.
    constexpr auto probeTimeout = 60s;
    config.probeTimeout = probeTimeout;
    // Short enough to fall due after the destruction; the spin at the end lasts twice as long.
    config.transferRequestExpiry = 200ms;
    // Limits the scan to the stalling camera. The host is captured by value, so the function does
    // not depend on the fixture.
    config.probeTargets = [hosts = QStringList{cameras->host(2)}](const QList<IPv4Link>&) { return hosts; };
    auto doomed = std::make_unique<LiveCameraDiscovery>(config);
    doomed->rescan();
    // Destruction is worth testing only once the probe has really reached the camera.
    ASSERT_TRUE(waitUntil([&] { return cameras->probedCameras().size() == 1; }));
    LiveCamera current = camera;
    // This discovery has not heard the camera itself. The request goes by the entry passed in,
    // whose time is set to now so that it is not refused as silent.
    current.lastSeen = clock.now();
    EXPECT_FALSE(doomed->requestTransferMode(current, kCollector, "Mac").isEmpty());
    ASSERT_TRUE(waitUntil([&] { return commandsTo(camera.id).size() == 1; }));
    // Made with no turn of the event loop before the destruction, so its publication is still
    // queued.
    doomed->requestTransferMode(current, kCollector, "Mac");
    QElapsedTimer destroying;
    destroying.start();
    doomed.reset();
    // The limit is a third of 60 s, 20 s: generous for a busy machine, yet far below what waiting
    // for the probe to time out would take.
    EXPECT_LT(destroying.elapsed(), std::chrono::milliseconds(probeTimeout).count() / 3);
    // Expiries and queued publications of the gone object do nothing.
    spin(400ms);
}
