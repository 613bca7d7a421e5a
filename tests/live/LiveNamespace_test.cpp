#include "LiveTestSupport.h"
#include "TestNamespaces.h"

#include "CameraSimulator.h"
#include "live/LiveCameraDiscovery.h"
#include "live/LocalIPv4Links.h"
#include "support/EventLoop.h"
#include "support/Printing.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <memory>

namespace orvo {
namespace {

using namespace camerasim;
using test::waitUntil;

// A desktop namespace and a camera namespace joined by a veth pair. The
// desktop side also has a point-to-point tunnel and an ethernet-like device
// named as VPNs are, which must both be ignored. The desktop's veth gets its address only after the listener has
// started, as when a laptop joins a network later.
TEST(LiveDiscoveryInNamespace, HearsTheMulticastGroupOnInterfacesThatComeUpLater)
{
    ORVO_REQUIRE_NETWORK_NAMESPACES();
    test::TestNamespaces namespaces;
    const QString desk = namespaces.add(QStringLiteral("orvo-desk"));
    const QString cam = namespaces.add(QStringLiteral("orvo-cam"));
    ASSERT_FALSE(desk.isEmpty() || cam.isEmpty());
    const QString pid = QString::number(::getpid());
    const QString deskVeth = "ovd" + pid, camVeth = "ovc" + pid, tunnel = "ovt" + pid, vpn = "wg" + pid;
    ASSERT_TRUE(
        namespaces.ip({"link", "add", deskVeth, "netns", desk, "type", "veth", "peer", "name", camVeth, "netns", cam}));
    ASSERT_TRUE(namespaces.ip({"-n", desk, "link", "set", deskVeth, "up"}));
    ASSERT_TRUE(namespaces.ip({"-n", cam, "addr", "add", "10.77.1.23/24", "dev", camVeth}));
    ASSERT_TRUE(namespaces.ip({"-n", cam, "addr", "add", "10.88.1.5/24", "dev", camVeth}));
    ASSERT_TRUE(namespaces.ip({"-n", cam, "link", "set", camVeth, "up"}));
    ASSERT_TRUE(namespaces.ip({"-n", desk, "tuntap", "add", "dev", tunnel, "mode", "tun"}));
    ASSERT_TRUE(namespaces.ip({"-n", desk, "addr", "add", "10.78.1.1/24", "dev", tunnel}));
    ASSERT_TRUE(namespaces.ip({"-n", desk, "link", "set", tunnel, "up"}));
    ASSERT_TRUE(namespaces.ip({"-n", desk, "tuntap", "add", "dev", vpn, "mode", "tap"}));
    ASSERT_TRUE(namespaces.ip({"-n", desk, "addr", "add", "10.79.1.1/24", "dev", vpn}));
    ASSERT_TRUE(namespaces.ip({"-n", desk, "link", "set", vpn, "up"}));

    std::unique_ptr<CameraSimulator> simulator;
    SimulatedCamera* camera = nullptr;
    SimulatedCamera* stranger = nullptr;
    {
        const test::EnteredNamespace inside(cam);
        ASSERT_TRUE(inside.ok());
        simulator = std::make_unique<CameraSimulator>();
        SimulatedCameraConfig config;
        config.address = "10.77.1.23";
        config.destination = "239.255.71.42";
        config.multicast = true;
        config.id = "ns-camera";
        config.name = "Namespace Camera";
        camera = &simulator->addCamera(config);
        // Same wire, but from a network the desktop only reaches through a router.
        config.address = "10.88.1.5";
        config.destination = "10.77.1.1";
        config.multicast = false;
        config.id = "stranger";
        config.name = "Stranger";
        stranger = &simulator->addCamera(config);
    }

    test::ManualClock clock;
    test::LiveLogCapture log;
    LiveLinkConfig config = LiveLinkConfig::production(); // the real port, group and interface listing
    config.allowLoopbackSenders = false;
    config.clock = clock.clock();
    config.firstScanDelay = std::chrono::milliseconds(0);
    config.scanInterval = std::chrono::milliseconds(20);
    config.livenessInterval = std::chrono::hours(1);
    config.probeTargets = [](const QList<IPv4Link>&) { return QStringList(); };
    std::unique_ptr<LiveCameraDiscovery> discovery;
    {
        const test::EnteredNamespace inside(desk);
        ASSERT_TRUE(inside.ok());
        discovery = std::make_unique<LiveCameraDiscovery>(config);
    }
    ASSERT_TRUE(test::waitForListening(*discovery));
    EXPECT_EQ(discovery->boundPort(), 45454);

    // No usable address yet: no membership, the group is not heard.
    camera->sendStatus();
    test::spin(std::chrono::milliseconds(100));
    EXPECT_TRUE(discovery->cameras().isEmpty());

    ASSERT_TRUE(namespaces.ip({"-n", desk, "addr", "add", "10.77.1.1/24", "dev", deskVeth}));
    ASSERT_TRUE(waitUntil([&] { return log.count({"joined the camera group on 10.77.1.1"}) == 1; }));
    const bool heard = waitUntil(
        [&] {
            camera->sendStatus();
            test::spin(std::chrono::milliseconds(20));
            return !discovery->cameras().isEmpty();
        },
        std::chrono::seconds(5));
    ASSERT_TRUE(heard);
    EXPECT_EQ(discovery->cameras().first().id, "ns-camera");
    EXPECT_EQ(discovery->cameras().first().host, "10.77.1.23");
    EXPECT_EQ(log.count({"joined the camera group on 10.78.1.1"}), 0);
    EXPECT_EQ(log.count({"joined the camera group on 10.79.1.1"}), 0);

    // A routed sender outside every local network is refused.
    ASSERT_TRUE(namespaces.ip({"-n", desk, "route", "add", "10.88.1.0/24", "via", "10.77.1.23"}));
    stranger->sendStatus();
    EXPECT_TRUE(waitUntil([&] { return log.count({"from 10.88.1.5", "not on a local network"}) >= 1; }));
    EXPECT_EQ(discovery->cameras().size(), 1);

    // The interface listing of the desktop namespace: only the veth.
    {
        const test::EnteredNamespace inside(desk);
        ASSERT_TRUE(inside.ok());
        const QList<IPv4Link> links = localIPv4Links(systemInterfaceAddresses());
        EXPECT_EQ(links, (QList<IPv4Link>{{"10.77.1.1", 24, deskVeth}}));
    }

    discovery.reset();
    simulator.reset();
}

} // namespace
} // namespace orvo
