#include "LiveLinkTestRig.h"

#include "CameraStatusEnvelope.h"
#include "live/LiveCameraDiscovery.h"
#include "live/ProbeRevisionRule.h"
#include "live/SnapshotOrdering.h"
#include "support/EventLoop.h"
#include "support/Printing.h"

#include <QElapsedTimer>
#include <QtEndian>

#include <gtest/gtest.h>

using namespace orvo;
using namespace orvo::test;
using namespace std::chrono_literals;
using camerasim::IdentityScript;
using camerasim::SimulatedCamera;
using camerasim::SimulatedCameraConfig;

namespace {

// A status packet as a phone writes it, with explicit ordering keys.
QByteArray statusPacket(const QString& id, const QString& name, const QString& session, qint64 sequence,
    QJsonObject extra = {}, qsizetype padding = 0)
{
    camerasim::CameraStatusEnvelope envelope;
    envelope.sender = id;
    envelope.payload = extra;
    envelope.payload.insert("id", id);
    envelope.payload.insert("name", name);
    envelope.sessionID = session;
    envelope.sequence = sequence;
    envelope.padding = padding;
    return envelope.encoded();
}

// A status packet padded to exactly `size` bytes.
QByteArray statusPacketOfSize(const QString& id, qsizetype size)
{
    const QString session = QStringLiteral("6F9619FF-8B86-D011-B42D-00CF4FC964FF");
    const qsizetype bare = statusPacket(id, id, session, 1, {}, 1).size();
    return statusPacket(id, id, session, 1, {}, 1 + size - bare);
}

QByteArray lengthPrefix(quint32 length)
{
    QByteArray bytes(4, '\0');
    qToBigEndian(length, bytes.data());
    return bytes;
}

IdentityScript rawReply(const QByteArray& bytes)
{
    IdentityScript script;
    script.rawReply = bytes;
    return script;
}

class ActiveScanTest : public ::testing::Test {
protected:
    LiveLinkConfig configFor(LoopbackCameras& cameras, std::chrono::milliseconds probeTimeout)
    {
        LiveLinkConfig config = probingConfig(clock);
        config.cameraTCPPort = cameras.tcpPort();
        config.probeTimeout = probeTimeout;
        config.probeTargets = [hosts = scanHosts](const QList<IPv4Link>&) { return hosts; };
        return config;
    }

    bool waitForIdle(const PublishedEvents& events, int scans = 1, std::chrono::milliseconds limit = 10s)
    {
        return waitUntil([&] { return events.scanningFalls >= scans; }, limit);
    }

    ManualClock clock;
    QStringList scanHosts;
};

} // namespace

TEST(ProbeRevisionRule, JudgesByTheLastUDPSnapshot)
{
    struct Case {
        std::optional<quint64> lastUDP;
        quint64 probeStart;
        ProbeJudgement judgement;
    };
    const Case cases[] = {
        {std::nullopt, 0, ProbeJudgement::withPermissions},
        {std::nullopt, 40, ProbeJudgement::withPermissions},
        {3, 5, ProbeJudgement::withoutPermissions},
        {5, 5, ProbeJudgement::withoutPermissions},
        {6, 5, ProbeJudgement::drop},
        {0, 0, ProbeJudgement::withoutPermissions},
    };
    for (const Case& c : cases)
        EXPECT_EQ(probeJudgement(c.lastUDP, c.probeStart), c.judgement)
            << (c.lastUDP ? std::to_string(*c.lastUDP) : "none") << " / " << c.probeStart;
}

TEST_F(ActiveScanTest, ReadsExactlyOneReplyOfAllowedLength)
{
    LoopbackCameras cameras(loopbackNetwork(10));
    struct Case {
        const char* name;
        IdentityScript script;
        bool found;
    };
    auto id = [](int number) { return QStringLiteral("cam-%1").arg(number); };
    const Case cases[] = {
        {"a framed status packet", IdentityScript{}, true},
        {"a packet of exactly 8,192 bytes", rawReply(SimulatedCamera::framed(statusPacketOfSize(id(2), 8192))), true},
        {"a length of 8,193", rawReply(SimulatedCamera::framed(statusPacketOfSize(id(3), 8193))), false},
        // Nothing after a bad length is read, not even a good packet.
        {"a length of 0", rawReply(lengthPrefix(0) + SimulatedCamera::framed(statusPacketOfSize(id(4), 100))), false},
        {"a short packet", rawReply(SimulatedCamera::framed(statusPacketOfSize(id(5), 200)).left(150)), false},
        {"a short length", rawReply(lengthPrefix(200).left(3)), false},
        {"a silent camera", IdentityScript{IdentityScript::Mode::stall}, false},
        {"a camera that hangs up", IdentityScript{IdentityScript::Mode::hangUp}, false},
        {"an undecodable packet", rawReply(SimulatedCamera::framed("{\"v\":1,\"type\":\"status\",")), false},
        {"a command instead of a status",
            rawReply(SimulatedCamera::framed(
                QByteArray(statusPacketOfSize(id(10), 300)).replace("\"status\"", "\"command\""))),
            false},
        {"bytes after the packet", rawReply(SimulatedCamera::framed(statusPacketOfSize(id(11), 300)) + "garbage"),
            true},
        {"a packet naming another address",
            rawReply(SimulatedCamera::framed(statusPacket(id(12), "Camera 12", "6F9619FF-8B86-D011-B42D-00CF4FC964FF",
                1, {{"host", "192.168.7.7"}, {"address", "10.1.1.1"}}))),
            true},
    };
    int number = 0;
    for (const Case& c : cases) {
        SimulatedCameraConfig config;
        config.identity = c.script;
        cameras.add(++number, config);
        scanHosts.append(cameras.host(number));
    }
    // A host where nothing listens refuses at once.
    scanHosts.append(cameras.host(200));

    LiveCameraDiscovery discovery(configFor(cameras, 300ms));
    PublishedEvents events(discovery);
    discovery.rescan();
    ASSERT_TRUE(waitForIdle(events));

    number = 0;
    for (const Case& c : cases) {
        ++number;
        const LiveCamera* camera = findCamera(discovery, id(number));
        EXPECT_EQ(camera != nullptr, c.found) << c.name;
        if (camera) {
            EXPECT_EQ(camera->host, cameras.host(number)) << c.name;
        }
    }
    QStringList once;
    for (number = 1; number <= int(std::size(cases)); ++number)
        once.append(id(number));
    QStringList probed = cameras.probedCameras();
    probed.sort();
    once.sort();
    EXPECT_EQ(probed, once);
    EXPECT_EQ(events.scanningRises, 1);
    EXPECT_FALSE(discovery.isActiveScanning());
}

TEST_F(ActiveScanTest, FlagRisesBeforeTheFirstResultAndRescanWaitsForTheScan)
{
    LoopbackCameras cameras(loopbackNetwork(11));
    cameras.add(1);
    SimulatedCameraConfig silent;
    silent.identity.mode = IdentityScript::Mode::stall;
    cameras.add(2, silent);
    scanHosts = {cameras.host(1), cameras.host(2)};

    {
        // Long enough that the rescans below come while the silent camera
        // still holds its probe, however busy the machine.
        LiveCameraDiscovery discovery(configFor(cameras, 2s));
        PublishedEvents events(discovery);
        discovery.rescan();
        ASSERT_TRUE(waitUntil([&] { return findCamera(discovery, "cam-1"); }));
        // Forced rescans while the silent camera holds its probe do nothing.
        discovery.rescan();
        discovery.rescan();
        ASSERT_TRUE(waitForIdle(events));
        spin(100ms);
        EXPECT_EQ(events.log, (QStringList{"scanning", "cameras cam-1", "idle"}));
        EXPECT_EQ(cameras.probedCameras().size(), 2);

        // Once idle, a rescan scans again.
        discovery.rescan();
        ASSERT_TRUE(waitForIdle(events, 2));
        EXPECT_EQ(cameras.probedCameras().size(), 4);
        EXPECT_EQ(events.scanningRises, 2);
    }

    // Stopping ends a running scan, and the flag with it, long before the
    // silent camera's probe would time out.
    constexpr auto probeTimeout = 60s;
    LiveCameraDiscovery discovery(configFor(cameras, probeTimeout));
    PublishedEvents events(discovery);
    discovery.rescan();
    ASSERT_TRUE(waitUntil([&] { return events.scanningRises == 1 && cameras.probedCameras().size() == 6; }));
    QElapsedTimer sinceStop;
    sinceStop.start();
    discovery.stop();
    ASSERT_TRUE(waitForIdle(events, 1, probeTimeout / 3));
    EXPECT_LT(sinceStop.elapsed(), std::chrono::milliseconds(probeTimeout).count() / 3);
}

TEST_F(ActiveScanTest, PeriodicScanWaitsWhileACameraIsOnline)
{
    LoopbackCameras cameras(loopbackNetwork(12));
    cameras.add(1);
    scanHosts = {cameras.host(1)};
    LiveLinkConfig config = configFor(cameras, 300ms);
    config.firstScanDelay = 20ms;
    config.scanInterval = 60ms;
    LiveCameraDiscovery discovery(config);
    PublishedEvents events(discovery);

    // The first periodic scan finds the camera by its probe.
    ASSERT_TRUE(waitUntil([&] { return findCamera(discovery, "cam-1"); }));
    ASSERT_TRUE(waitForIdle(events));
    // While it is online, the periodic scans stop before probing.
    spin(400ms);
    EXPECT_EQ(cameras.probedCameras().size(), 1);
    EXPECT_EQ(events.scanningRises, 1);

    // Silent for 7 s: offline, and the periodic scan probes again.
    clock.advance(7s);
    ASSERT_TRUE(waitUntil([&] { return cameras.probedCameras().size() == 2; }));
    ASSERT_TRUE(waitForIdle(events, 2));
    const LiveCamera* camera = findCamera(discovery, "cam-1");
    ASSERT_TRUE(camera);
    EXPECT_TRUE(camera->isOnline(clock.clock().wall()));

    // A forced scan runs whatever is online.
    discovery.rescan();
    ASSERT_TRUE(waitForIdle(events, 3));
    EXPECT_EQ(cameras.probedCameras().size(), 3);
}

TEST_F(ActiveScanTest, ThirtyHostsRunInAWindowOf24AndTheFlagFallsAfterTheLast)
{
    LoopbackCameras cameras(loopbackNetwork(13));
    SimulatedCameraConfig silent;
    silent.identity.mode = IdentityScript::Mode::stall;
    for (int number = 1; number <= 30; ++number) {
        cameras.add(number, silent);
        scanHosts.append(cameras.host(number));
    }
    constexpr auto probeTimeout = 1000ms;
    LiveCameraDiscovery discovery(configFor(cameras, probeTimeout));
    PublishedEvents events(discovery);
    int probedAtIdle = -1;
    QObject::connect(&discovery, &LiveCameraDiscovery::isActiveScanningChanged, &discovery, [&] {
        if (!discovery.isActiveScanning())
            probedAtIdle = int(cameras.probedCameras().size());
    });

    QElapsedTimer elapsed;
    elapsed.start();
    discovery.rescan();
    ASSERT_TRUE(waitUntil([&] { return cameras.probedCameras().size() == 24; }));
    spin(100ms);
    if (elapsed.elapsed() < 700) {
        // Every slot is held by a silent camera until its time-out.
        EXPECT_EQ(cameras.probedCameras().size(), 24);
        EXPECT_TRUE(discovery.isActiveScanning());
    }
    ASSERT_TRUE(waitUntil([&] { return cameras.probedCameras().size() == 30; }));
    EXPECT_GE(elapsed.elapsed(), probeTimeout.count() - 50);
    ASSERT_TRUE(waitForIdle(events));
    EXPECT_EQ(probedAtIdle, 30);
    // Two rounds: the first 24, then the last 6 once the first time out.
    EXPECT_GE(elapsed.elapsed(), 2 * probeTimeout.count() - 100);
    EXPECT_EQ(events.log, (QStringList{"scanning", "idle"}));
}

TEST_F(ActiveScanTest, ProbeRepliesAreJudgedByTheCamerasUDPHistory)
{
    LoopbackCameras cameras(loopbackNetwork(14));
    const QString firstSession = QStringLiteral("0F8FAD5B-D9CB-469F-A165-70867728950E");
    const QString secondSession = QStringLiteral("7C9E6679-7425-40DE-944B-E07FC1F90AE7");
    // cam-1 is never heard over UDP; cam-2 is, before any probe.
    SimulatedCamera& probedOnly = cameras.add(1);
    scanHosts = {cameras.host(1), cameras.host(2)};
    LiveCameraDiscovery discovery(configFor(cameras, 2000ms));
    PublishedEvents events(discovery);
    ASSERT_TRUE(waitUntil([&] { return discovery.boundPort() != 0; }));
    SimulatedCameraConfig sending;
    sending.destinationPort = discovery.boundPort();
    SimulatedCamera& heard = cameras.add(2, sending);
    heard.sendStatus();
    ASSERT_TRUE(waitUntil([&] { return findCamera(discovery, "cam-2"); }));

    // A probe may start a session for a camera never heard over UDP; a new
    // session seen only by a probe of a camera heard over UDP is refused.
    probedOnly.setIdentityScript(rawReply(SimulatedCamera::framed(statusPacket("cam-1", "First", firstSession, 7))));
    heard.setIdentityScript(rawReply(SimulatedCamera::framed(statusPacket("cam-2", "Switched", secondSession, 0))));
    discovery.rescan();
    ASSERT_TRUE(waitForIdle(events));
    ASSERT_TRUE(findCamera(discovery, "cam-1"));
    EXPECT_EQ(findCamera(discovery, "cam-1")->name, "First");
    EXPECT_EQ(findCamera(discovery, "cam-2")->name, "Camera 2");

    // Probe results leave the UDP record alone, so cam-1 may switch again;
    // cam-2's UDP session moving on is taken from a probe.
    probedOnly.setIdentityScript(rawReply(SimulatedCamera::framed(statusPacket("cam-1", "Second", secondSession, 0))));
    heard.setIdentityScript(
        rawReply(SimulatedCamera::framed(statusPacket("cam-2", "Newer", heard.sessionID(), heard.sequence() + 1))));
    discovery.rescan();
    ASSERT_TRUE(waitForIdle(events, 2));
    EXPECT_EQ(findCamera(discovery, "cam-1")->name, "Second");
    EXPECT_EQ(findCamera(discovery, "cam-2")->name, "Newer");
}

TEST_F(ActiveScanTest, ProbeReplyOfACameraHeardOverUDPMeanwhileIsDropped)
{
    LoopbackCameras cameras(loopbackNetwork(15));
    scanHosts = {cameras.host(1)};
    LiveCameraDiscovery discovery(configFor(cameras, 3000ms));
    PublishedEvents events(discovery);
    ASSERT_TRUE(waitUntil([&] { return discovery.boundPort() != 0; }));
    SimulatedCameraConfig sending;
    sending.destinationPort = discovery.boundPort();
    SimulatedCamera& camera = cameras.add(1, sending);
    camera.sendStatus();
    ASSERT_TRUE(waitUntil([&] { return findCamera(discovery, "cam-1"); }));

    // The probe connects and asks, but the camera takes its time to answer.
    camera.setAccepting(false);
    discovery.rescan();
    ASSERT_TRUE(waitUntil([&] { return discovery.isActiveScanning(); }));
    spin(100ms);
    // Meanwhile a datagram is heard; the probe's answer, though its sequence
    // is higher, is a snapshot taken before it.
    camera.setName("Heard meanwhile");
    camera.sendStatus();
    ASSERT_TRUE(waitUntil([&] { return findCamera(discovery, "cam-1")->name == "Heard meanwhile"; }));
    camera.setIdentityScript(
        rawReply(SimulatedCamera::framed(statusPacket("cam-1", "Probe", camera.sessionID(), camera.sequence() + 5))));
    camera.setAccepting(true);
    ASSERT_TRUE(waitForIdle(events));
    EXPECT_EQ(cameras.probedCameras(), QStringList{"cam-1"});
    EXPECT_EQ(findCamera(discovery, "cam-1")->name, "Heard meanwhile");
}

TEST_F(ActiveScanTest, ACameraDroppedFromTheOrderingLosesItsUDPHistory)
{
    LoopbackCameras cameras(loopbackNetwork(20));
    scanHosts = {cameras.host(1)};
    LiveCameraDiscovery discovery(configFor(cameras, 10000ms));
    PublishedEvents events(discovery);
    ASSERT_TRUE(waitUntil([&] { return discovery.boundPort() != 0; }));
    SimulatedCameraConfig sending;
    sending.destinationPort = discovery.boundPort();
    SimulatedCamera& camera = cameras.add(1, sending);
    SimulatedCamera& crowd = cameras.add(2, sending);

    // As in the test above, cam-1 is heard over UDP while its probe waits,
    // which alone would get the probe's answer dropped.
    camera.setAccepting(false);
    discovery.rescan();
    ASSERT_TRUE(waitUntil([&] { return discovery.isActiveScanning(); }));
    spin(100ms);
    camera.sendStatus();
    ASSERT_TRUE(waitUntil([&] { return findCamera(discovery, "cam-1"); }));

    // Then as many other cameras as the ordering tracks: cam-1, the first
    // added, is dropped from it, and its UDP revision with it. Sent in small
    // batches so that no datagram is lost to a full socket buffer.
    const QString session = QStringLiteral("1B4E28BA-2FA1-11D2-883F-0016D3CCA427");
    for (int i = 0; i < SnapshotOrdering::maximumTrackedPeers; ++i) {
        const QString id = QStringLiteral("crowd-%1").arg(i);
        crowd.sendRaw(statusPacket(id, id, session, 1));
        if (i % 16 == 15) {
            ASSERT_TRUE(waitUntil([&] { return findCamera(discovery, id); })) << i;
        }
    }

    // Now the probe's answer is judged as for a camera never heard over UDP.
    camera.setIdentityScript(
        rawReply(SimulatedCamera::framed(statusPacket("cam-1", "Probe", camera.sessionID(), camera.sequence() + 5))));
    camera.setAccepting(true);
    ASSERT_TRUE(waitForIdle(events));
    EXPECT_EQ(cameras.probedCameras(), QStringList{"cam-1"});
    EXPECT_EQ(findCamera(discovery, "cam-1")->name, "Probe");
}
