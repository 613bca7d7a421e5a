/*
 * Runs a discovery on real loopback UDP sockets and feeds it status datagrams from simulated
 * cameras bound to 127.x addresses. Each test waits for the listener first, because the simulators
 * take its bound port as their destination. Results arrive asynchronously, so the tests poll the
 * camera list, the signals or the captured log until an effect shows, and only then check what
 * must not have happened. Age and expiry follow a manual clock, while the liveness timers run in
 * real time. The battery value often serves as a label telling which datagram was accepted last.
 */
#include "LiveTestSupport.h"

#include "CameraSimulator.h"
#include "SimSockets.h"
#include "live/LiveCameraDiscovery.h"
#include "live/UniqueFd.h"
#include "support/EventLoop.h"
#include "support/Printing.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <net/if.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <optional>

namespace orvo {
namespace {

using namespace camerasim;
using test::cameraFor;
using test::findCamera;
using test::LiveLogCapture;
using test::ManualClock;
using test::waitForListening;
using test::waitUntil;

// An unlisted camera and a listed one without a battery value both give nullopt. A comparison with
// a number therefore becomes true only once the camera is listed and that value has arrived, which
// makes it usable as a wait condition.
std::optional<qint64> batteryOf(const LiveCameraDiscovery& discovery, const QString& id)
{
    const LiveCamera* camera = findCamera(discovery, id);
    return camera ? camera->battery : std::nullopt;
}

// A UDP socket bound to 0.0.0.0:port without address reuse; -1 when the bind
// fails. Port 0 takes an ephemeral port.
UniqueFd exclusiveUDP(quint16 port, quint16* boundPort = nullptr)
{
    UniqueFd fd(::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0));
    sockaddr_in local{};
    local.sin_family = AF_INET;
    local.sin_port = htons(port);
    if (::bind(fd.get(), reinterpret_cast<const sockaddr*>(&local), sizeof local) != 0)
        return UniqueFd();
    // With port 0 the kernel picks the port during bind, so the number has to be read back from
    // the socket.
    socklen_t length = sizeof local;
    ::getsockname(fd.get(), reinterpret_cast<sockaddr*>(&local), &length);
    if (boundPort)
        *boundPort = ntohs(local.sin_port);
    return fd;
}

// A session status packet of `camera` of exactly `size` bytes.
QByteArray statusOfSize(const SimulatedCamera& camera, qint64 sequence, qsizetype size)
{
    CameraStatusEnvelope envelope;
    envelope.sender = camera.id();
    // The sequence doubles as the battery value, so a test can see from the list which packet got
    // through.
    envelope.payload = QJsonObject{{"id", camera.id()}, {"battery", sequence}};
    envelope.sessionID = camera.sessionID();
    envelope.sequence = sequence;
    // One unit of padding is set before measuring, so whatever the padding field itself adds is
    // already counted and each further unit adds one byte. If the packet measures 200 bytes this
    // way, a size of 8192 gives 1 + 7992 = 7993 units. The requested size must not be below the
    // measured one.
    envelope.padding = 1;
    envelope.padding += size - envelope.encoded().size();
    return envelope.encoded();
}

// Three cameras cover the ordering variants: the default keys, the legacy key and none at all.
// Their first packets must create one record each, and later packets must update those records in
// place.
TEST(LiveDiscovery, HearsCamerasAndMergesTheirStatusByName)
{
    ManualClock clock;
    LiveCameraDiscovery discovery(test::loopbackConfig(clock));
    ASSERT_TRUE(waitForListening(discovery));
    EXPECT_NE(discovery.boundPort(), 0);
    EXPECT_FALSE(discovery.errorMessage());

    CameraSimulator simulator;
    SimulatedCameraConfig bravoConfig = cameraFor(discovery, "127.0.0.2", "cam-b", "Bravo");
    bravoConfig.status = QJsonObject{{"battery", 71}, {"recording", true}, {"quality", "4K30"}};
    SimulatedCamera& bravo = simulator.addCamera(bravoConfig);
    SimulatedCameraConfig alphaConfig = cameraFor(discovery, "127.0.0.3", "cam-a", "alpha");
    alphaConfig.ordering = OrderingKeys::legacy;
    SimulatedCamera& alpha = simulator.addCamera(alphaConfig);
    SimulatedCameraConfig charlieConfig = cameraFor(discovery, "127.0.0.4", "cam-c", "Charlie");
    charlieConfig.ordering = OrderingKeys::none;
    // Without a sender in the envelope, this camera must still be listed under cam-c.
    charlieConfig.sendsSender = false;
    charlieConfig.type = "ANNOUNCE";
    SimulatedCamera& charlie = simulator.addCamera(charlieConfig);

    // Connected before the first send, so no change is missed and the count can be compared
    // exactly: three accepted packets, three signals.
    test::SignalCounter changes(&discovery, &LiveCameraDiscovery::camerasChanged);
    bravo.sendStatus();
    alpha.sendStatus();
    charlie.sendStatus();
    ASSERT_TRUE(waitUntil([&] { return discovery.cameras().size() == 3; }));
    EXPECT_EQ(changes.count(), 3);

    QStringList names;
    for (const LiveCamera& camera : discovery.cameras())
        names.append(camera.name);
    // The list is ordered by name without regard to case. A plain code point order would put
    // "alpha" last, since capitals come before small letters.
    EXPECT_EQ(names, (QStringList{"alpha", "Bravo", "Charlie"}));
    const LiveCamera heard = *findCamera(discovery, "cam-b");
    EXPECT_EQ(heard.host, "127.0.0.2");
    EXPECT_EQ(heard.lastSeen, clock.now());
    EXPECT_EQ(heard.battery, 71);
    EXPECT_TRUE(heard.recording);
    EXPECT_EQ(heard.quality, "4K30");
    EXPECT_EQ(heard.role, "CAMERA");
    EXPECT_EQ(findCamera(discovery, "cam-a")->host, "127.0.0.3");
    EXPECT_EQ(findCamera(discovery, "cam-c")->host, "127.0.0.4");

    // Later datagrams merge onto the earlier record, keeping what they omit.
    clock.advance(std::chrono::seconds(2));
    bravo.removeStatusValue("quality");
    bravo.setStatusValue("battery", 70);
    // This packet carries no quality at all, so 4K30 can only survive from the first one. Battery
    // 70 marks the moment the packet has been merged.
    bravo.sendStatus();
    ASSERT_TRUE(waitUntil([&] { return batteryOf(discovery, "cam-b") == 70; }));
    EXPECT_EQ(findCamera(discovery, "cam-b")->quality, "4K30");
    EXPECT_EQ(findCamera(discovery, "cam-b")->lastSeen, clock.now());
    // Cameras without a session or without any ordering key are heard each time.
    alpha.setStatusValue("battery", 5);
    alpha.sendStatus();
    charlie.setStatusValue("battery", 6);
    charlie.sendStatus();
    // The two packets come from different sockets and may be handled in either order, so both
    // values are awaited in one condition.
    ASSERT_TRUE(waitUntil([&] { return batteryOf(discovery, "cam-a") == 5 && batteryOf(discovery, "cam-c") == 6; }));
    EXPECT_EQ(discovery.cameras().size(), 3);
}

// Sends numbered packets with scripted faults and follows each one through the log, because a
// dropped packet leaves no trace in the camera list. The expected log counts are cumulative, so
// the order of the steps matters.
TEST(LiveDiscovery, DropsDatagramsThatAreDamagedOrNotNewer)
{
    ManualClock clock;
    LiveLogCapture log;
    LiveCameraDiscovery discovery(test::loopbackConfig(clock));
    ASSERT_TRUE(waitForListening(discovery));
    CameraSimulator simulator;
    // The name is distinctive because the end of the test searches the log for it.
    SimulatedCamera& camera = simulator.addCamera(cameraFor(discovery, "127.0.0.2", "cam", "Secret Name"));
    SimulatedCamera& legacy = simulator.addCamera([&] {
        SimulatedCameraConfig config = cameraFor(discovery, "127.0.0.3", "old", "Old");
        config.ordering = OrderingKeys::legacy;
        return config;
    }());

    // The battery value and the fault must both be in place before sendStatus, which builds and
    // sends the packet they apply to.
    const auto send = [&](SimulatedCamera& target, int battery, std::optional<DatagramFault> fault = std::nullopt) {
        target.setStatusValue("battery", battery);
        if (fault)
            target.scriptFaults({*fault});
        target.sendStatus();
    };
    const auto dropped = [&](const QString& host, const QString& reason) {
        return log.count({"dropped a datagram from " + host, reason});
    };
    test::SignalCounter changes(&discovery, &LiveCameraDiscovery::camerasChanged);

    send(camera, 1);
    // The first copy is accepted and the second carries the same sequence, so an equal number must
    // count as not newer.
    send(camera, 2, DatagramFault::duplicate);
    ASSERT_TRUE(waitUntil([&] { return dropped("127.0.0.2", "not newer") == 1; }));
    send(camera, 3, DatagramFault::reorder); // held back, sent after the next one
    send(camera, 4);
    ASSERT_TRUE(waitUntil([&] { return dropped("127.0.0.2", "not newer") == 2; }));
    send(camera, 5, DatagramFault::badEnvelope);
    ASSERT_TRUE(waitUntil([&] { return dropped("127.0.0.2", "wrong version") == 1; }));
    send(camera, 6, DatagramFault::oversize);
    ASSERT_TRUE(waitUntil([&] { return dropped("127.0.0.2", "longer than 8192 bytes") == 1; }));
    // Battery 4 shows that the late packet 3 did not overwrite its successor and that the damaged
    // packets 5 and 6 were not merged. Dropped packets must not raise a change signal either.
    ASSERT_TRUE(waitUntil([&] { return batteryOf(discovery, "cam") == 4; }));
    EXPECT_EQ(changes.count(), 3); // battery 1, 2 and 4

    // A new session is accepted at sequence 0; the old one is done for.
    const QString oldSession = camera.sessionID();
    // The session id was copied beforehand because this send replaces it, and the stale packet
    // below needs the old one.
    send(camera, 7, DatagramFault::sessionSwitch);
    ASSERT_TRUE(waitUntil([&] { return batteryOf(discovery, "cam") == 7; }));
    CameraStatusEnvelope stale;
    stale.sender = "cam";
    stale.payload = QJsonObject{{"id", "cam"}, {"battery", 8}};
    stale.sessionID = oldSession;
    // Far above the sequences used so far, so the number alone cannot explain the drop. The packet
    // has to be refused because its session has been replaced.
    stale.sequence = 1000;
    camera.sendRaw(stale.encoded());
    ASSERT_TRUE(waitUntil([&] { return dropped("127.0.0.2", "not newer") == 3; }));

    // The receive buffer holds exactly the largest datagram and no more.
    camera.sendRaw(statusOfSize(camera, 100, 8193));
    camera.sendRaw(statusOfSize(camera, 101, 8192));
    // Both packets leave the same socket in order, so once battery 101 shows, the 8193-byte packet
    // before it has been handled too and its log line can be checked without another wait.
    ASSERT_TRUE(waitUntil([&] { return batteryOf(discovery, "cam") == 101; }));
    // One from the oversize fault earlier and one from the 8193-byte packet; the packet of exactly
    // 8192 bytes adds none.
    EXPECT_EQ(dropped("127.0.0.2", "longer than 8192 bytes"), 2);

    // A sender without a session may not go back in time...
    send(legacy, 1);
    send(legacy, 2, DatagramFault::reorder);
    // Sending 3 releases the held packet 2 behind it. The legacy key of 2 is then older than the
    // one already accepted, so 2 is dropped and battery 3 stays.
    send(legacy, 3);
    ASSERT_TRUE(waitUntil([&] { return dropped("127.0.0.3", "not newer") == 1; }));
    EXPECT_TRUE(waitUntil([&] { return batteryOf(discovery, "old") == 3; }));

    // A Transfer Mode reply and undecodable bytes are no camera status; the
    // reply goes to the Transfer Mode requests only (none is waiting here).
    camera.sendTransferModeReply(
        TransferModeReplyEnvelope{.sender = "cam", .action = "TRANSFER_MODE_ACK", .requestID = "r"}, "127.0.0.1",
        discovery.boundPort());
    camera.sendRaw("not json");
    ASSERT_TRUE(waitUntil([&] { return log.count({"Transfer Mode reply from 127.0.0.2", "no such request"}) == 1; }));
    ASSERT_TRUE(waitUntil([&] { return dropped("127.0.0.2", "not a JSON object") == 1; }));
    // Still the two simulated cameras: neither the reply nor the undecodable bytes added a record.
    EXPECT_EQ(discovery.cameras().size(), 2);

    // Diagnostics name the reason and the sender, never what was sent.
    for (const QString& line : log.lines()) {
        EXPECT_FALSE(line.contains("Secret Name")) << line.toStdString();
        // Compared without regard to case, so a session id logged in the other letter case is
        // caught as well.
        EXPECT_FALSE(line.contains(oldSession, Qt::CaseInsensitive)) << line.toStdString();
        EXPECT_FALSE(line.contains(camera.sessionID(), Qt::CaseInsensitive)) << line.toStdString();
    }
}

// The 5 ms interval lets ticks pass quickly in real time, while a camera's age moves only when the
// test advances the clock. Silence of half a minute is thus checked without waiting for it.
TEST(LiveDiscovery, ForgetsASilentCameraAfterThirtySecondsOfTheInjectedClock)
{
    ManualClock clock;
    LiveCameraDiscovery discovery(test::loopbackConfig(clock, std::chrono::milliseconds(5)));
    ASSERT_TRUE(waitForListening(discovery));
    CameraSimulator simulator;
    SimulatedCameraConfig config = cameraFor(discovery, "127.0.0.2", "cam", "Cam");
    config.status = QJsonObject{{"battery", 55}};
    SimulatedCamera& camera = simulator.addCamera(config);
    camera.sendStatus();
    ASSERT_TRUE(waitUntil([&] { return discovery.cameras().size() == 1; }));

    // The target is relative to the current tick. Waiting for several ticks after moving the clock
    // gives the expiry check time to run, so a camera still listed afterwards was really kept.
    const auto waitTicks = [&](quint64 ticks) {
        const quint64 target = discovery.livenessTick() + ticks;
        return waitUntil([&] { return discovery.livenessTick() >= target; });
    };
    test::SignalCounter changes(&discovery, &LiveCameraDiscovery::camerasChanged);
    test::SignalCounter ticks(&discovery, &LiveCameraDiscovery::livenessTickChanged);
    clock.advance(std::chrono::milliseconds(29'500));
    ASSERT_TRUE(waitTicks(3));
    ASSERT_EQ(discovery.cameras().size(), 1);
    // Being listed and being online are separate limits: after 29.5 seconds of silence the record
    // is still there but no longer counts as online.
    EXPECT_FALSE(discovery.cameras().first().isOnline(clock.now()));
    // Each tick announces the list, removal or not.
    EXPECT_GE(changes.count(), ticks.count());

    // 29.5 s + 0.5 s puts the age at exactly 30 s, so the camera must go when the limit is
    // reached, not only once it is passed.
    clock.advance(std::chrono::milliseconds(500));
    ASSERT_TRUE(waitUntil([&] { return discovery.cameras().isEmpty(); }));

    // Heard again, it starts from the defaults: the old battery is gone.
    camera.removeStatusValue("battery");
    camera.sendStatus();
    ASSERT_TRUE(waitUntil([&] { return discovery.cameras().size() == 1; }));
    // A merge keeps values that a packet omits, so 55 would still be here if the old record had
    // survived anywhere.
    EXPECT_EQ(discovery.cameras().first().battery, std::nullopt);
    EXPECT_TRUE(discovery.cameras().first().isOnline(clock.now()));
}

TEST(LiveDiscovery, ReportsAPortTakenWithoutReuseAndStillTicks)
{
    quint16 port = 0;
    // Held until the end of the test, so the port stays taken throughout the discovery's life.
    // Letting the kernel pick it avoids a clash with other programs.
    const UniqueFd taken = exclusiveUDP(0, &port);
    ASSERT_TRUE(taken);
    ManualClock clock;
    LiveLinkConfig config = test::loopbackConfig(clock, std::chrono::milliseconds(5));
    config.udpPort = port;
    LiveCameraDiscovery discovery(config);
    ASSERT_TRUE(waitUntil([&] { return discovery.errorMessage().has_value(); }));
    EXPECT_EQ(*discovery.errorMessage(), QStringLiteral("UDP port %1 is unavailable.").arg(port));
    EXPECT_FALSE(discovery.isListening());
    const quint64 tick = discovery.livenessTick();
    // Two further ticks show that the timer keeps repeating although no socket was opened.
    EXPECT_TRUE(waitUntil([&] { return discovery.livenessTick() >= tick + 2; }));
}

TEST(LiveDiscovery, TakesSendersOnlyFromTheNetworksOfUsableInterfaces)
{
    // Injected interfaces with loopback subnets stand in for real networks;
    // loopback itself is not allowed here.
    constexpr unsigned up = IFF_UP | IFF_BROADCAST | IFF_MULTICAST | IFF_RUNNING;
    const auto entry = [](const char* name, unsigned flags, quint32 address) {
        return InterfaceAddress{name, flags, true, address, 0xFFFFFF00u};
    };
    ManualClock clock;
    LiveLogCapture log;
    LiveLinkConfig config = test::loopbackConfig(clock);
    config.allowLoopbackSenders = false;
    // eth0 and tun0 carry the same flags, so only the name can rule out the tunnel. The entry vpn
    // is ruled out by its point-to-point flag and eth1 by the missing IFF_UP.
    config.interfaceAddresses = [&] {
        return QList<InterfaceAddress>{
            entry("eth0", up, 0x7F4D0101), // 127.77.1.1/24
            entry("tun0", up, 0x7F4D0201), // 127.77.2.1/24: a tunnel
            entry("vpn", IFF_UP | IFF_POINTOPOINT | IFF_RUNNING, 0x7F4D0301), // 127.77.3.1/24
            entry("eth1", IFF_BROADCAST, 0x7F4D0401), // 127.77.4.1/24: down
        };
    };
    LiveCameraDiscovery discovery(config);
    ASSERT_TRUE(waitForListening(discovery));

    CameraSimulator simulator;
    const QStringList addresses{"127.77.1.5", "127.77.2.5", "127.77.3.5", "127.77.4.5", "127.77.5.5", "127.0.0.2"};
    for (const QString& address : addresses) {
        SimulatedCamera& camera = simulator.addCamera(cameraFor(discovery, address, "cam-" + address, address));
        camera.sendStatus();
    }
    for (const QString& stranger : addresses.mid(1))
        EXPECT_TRUE(waitUntil([&] {
            return log.count({"from " + stranger, "not on a local network"}) == 1;
        })) << stranger.toStdString();
    ASSERT_TRUE(waitUntil([&] { return !discovery.cameras().isEmpty(); }));
    // The refusals were awaited above, so no packet is still on its way that could add a second
    // camera.
    ASSERT_EQ(discovery.cameras().size(), 1);
    EXPECT_EQ(discovery.cameras().first().host, "127.77.1.5");
}

TEST(LiveDiscovery, StopAndDestructionReleaseThePort)
{
    ManualClock clock;
    quint16 port = 0;
    {
        LiveCameraDiscovery discovery(test::loopbackConfig(clock, std::chrono::milliseconds(5)));
        ASSERT_TRUE(waitForListening(discovery));
        port = discovery.boundPort();
        // The probe must fail while the listener holds the port; this gives meaning to its success
        // after the release.
        EXPECT_FALSE(exclusiveUDP(port));
        CameraSimulator simulator;
        SimulatedCamera& camera = simulator.addCamera(cameraFor(discovery, "127.0.0.2", "cam", "Cam"));
        simulator.startSending(std::chrono::milliseconds(1));
        ASSERT_TRUE(waitUntil([&] { return discovery.cameras().size() == 1; }));
        Q_UNUSED(camera);
        // Destroyed while datagrams keep coming and timers run.
    }
    EXPECT_TRUE(exclusiveUDP(port));

    LiveCameraDiscovery discovery(test::loopbackConfig(clock, std::chrono::milliseconds(5)));
    ASSERT_TRUE(waitForListening(discovery));
    port = discovery.boundPort();
    // Connected once listening has begun, so the single signal counted below is the change to not
    // listening.
    test::SignalCounter listening(&discovery, &LiveCameraDiscovery::isListeningChanged);
    discovery.stop();
    ASSERT_TRUE(waitUntil([&] { return !discovery.isListening(); }));
    EXPECT_EQ(listening.count(), 1);
    EXPECT_TRUE(exclusiveUDP(port));
    // No timer runs any more.
    const quint64 tick = discovery.livenessTick();
    // Fifty milliseconds span about ten of the 5 ms intervals, so a timer still running would have
    // moved the tick.
    test::spin(std::chrono::milliseconds(50));
    EXPECT_EQ(discovery.livenessTick(), tick);
}

// One host of the network announcing camera ids never heard before: the list
// and the ordering keep 128, the camera heard longest ago leaving first; a
// camera still sending stays.
TEST(LiveDiscovery, ABurstOfNewCameraIdsKeepsTheCamerasHeardLast)
{
    // The clock is not advanced in this test, so the cameras share one lastSeen time. Which camera
    // was heard longest ago must therefore come from the order of arrival.
    ManualClock clock;
    LiveCameraDiscovery discovery(test::loopbackConfig(clock));
    ASSERT_TRUE(waitForListening(discovery));
    // Records the peak at each announcement, so a list that exceeds the limit briefly and is then
    // trimmed is noticed too.
    qsizetype largest = 0;
    QObject::connect(&discovery, &LiveCameraDiscovery::camerasChanged, &discovery,
        [&] { largest = std::max(largest, discovery.cameras().size()); });
    CameraSimulator simulator;
    SimulatedCamera& steady = simulator.addCamera(cameraFor(discovery, "127.0.0.3", "steady", "Steady"));
    const UniqueFd flood = sockets::boundUDP("127.0.0.2", 0);
    const sockaddr_in to = *sockets::ipv4Address("127.0.0.1", discovery.boundPort());
    // Covers from up to but not including to_. For 0 and 300 that is six runs, 0 to 49 up to 250
    // to 299.
    const auto floodIDs = [&](int from, int to_) {
        // In runs the socket's buffer surely holds; each run is waited for.
        for (int first = from; first < to_; first += 50) {
            const int last = std::min(first + 50, to_);
            for (int n = first; n < last; ++n) {
                CameraStatusEnvelope envelope;
                envelope.sender = QStringLiteral("flood-%1").arg(n);
                envelope.payload = QJsonObject{{"id", *envelope.sender}};
                // Without an ordering key no packet counts as older than another, so flood-0 can
                // be accepted a second time later on.
                envelope.ordering = OrderingKeys::none;
                const QByteArray datagram = envelope.encoded();
                ASSERT_EQ(::sendto(flood.get(), datagram.constData(), datagram.size(), 0,
                              reinterpret_cast<const sockaddr*>(&to), sizeof to),
                    datagram.size());
            }
            // One socket sends the whole run in order, so when its last id is listed the ids
            // before it have been handled.
            ASSERT_TRUE(waitUntil([&] { return findCamera(discovery, QStringLiteral("flood-%1").arg(last - 1)); }));
        }
    };

    floodIDs(0, 300);
    steady.sendStatus();
    ASSERT_TRUE(waitUntil([&] { return findCamera(discovery, "steady"); }));
    floodIDs(300, 400);

    // After the first 300 ids, flood-172 to flood-299 fill the 128 places. Steady pushes out 172,
    // and the next hundred ids push out 173 to 272. That leaves steady and the 127 ids from 273 to
    // 399.
    QStringList expected{"steady"};
    for (int n = 273; n < 400; ++n)
        expected.append(QStringLiteral("flood-%1").arg(n));
    QStringList listed;
    for (const LiveCamera& camera : discovery.cameras())
        listed.append(camera.id);
    // Sorting both sides compares membership alone, because the list's own order follows names,
    // not arrival.
    expected.sort();
    listed.sort();
    EXPECT_EQ(listed, expected);
    EXPECT_EQ(largest, 128);

    // A pushed-out camera is heard again like a new one, and pushes out the
    // camera heard longest ago.
    ASSERT_FALSE(findCamera(discovery, "flood-0"));
    floodIDs(0, 1);
    // flood-273 was the oldest entry left. Steady was heard after flood-299, so 26 older ids still
    // stand before it.
    EXPECT_FALSE(findCamera(discovery, "flood-273"));
    EXPECT_TRUE(findCamera(discovery, "steady"));
    EXPECT_EQ(discovery.cameras().size(), 128);
}

} // namespace
} // namespace orvo
