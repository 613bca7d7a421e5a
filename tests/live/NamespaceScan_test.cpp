#include "CameraSimulator.h"
#include "NetworkNamespacePair.h"
#include "TestNamespaces.h"
#include "live/IPv4Address.h"
#include "live/LiveCameraDiscovery.h"
#include "support/EventLoop.h"
#include "support/Printing.h"

#include <gtest/gtest.h>

#include <memory>
#include <mutex>

using namespace orvo;
using namespace std::chrono_literals;
using orvo::test::waitUntil;

namespace {

// Every address a probe was about to connect to; written on the discovery
// thread.
struct ProbeTargets {
    std::mutex mutex;
    QStringList attempted;

    QStringList snapshot()
    {
        const std::lock_guard lock(mutex);
        return attempted;
    }
};

} // namespace

// The real interface listing and /24 scan, inside namespaces made for the
// test: the desktop side has a veth link 10.X.Y.1/24 and a point-to-point
// tun device with a private /24 of its own; the camera sits at 10.X.Y.23 on
// the far side of the veth pair.
TEST(NamespaceScan, FindsTheCameraOnItsLinkAndPassesOverTheTunnel)
{
    sim::NetworkNamespacePair network;
    ORVO_SKIP_WITHOUT_NETWORK_NAMESPACES(network.setUp());

    camerasim::CameraSimulator simulator;
    {
        const auto inside = network.enterCamera();
        ASSERT_TRUE(inside);
        camerasim::SimulatedCameraConfig camera;
        camera.address = network.cameraAddress();
        camera.udpPort = 0;
        camera.tcpPort = 45455;
        camera.id = QStringLiteral("veth-camera");
        camera.name = QStringLiteral("Veth Camera");
        simulator.addCamera(camera);
    }

    auto targets = std::make_shared<ProbeTargets>();
    const std::optional<quint32> desktop = ipv4::parse(network.desktopAddress());
    ASSERT_TRUE(desktop);
    LiveLinkConfig config = LiveLinkConfig::production();
    config.allowLoopbackSenders = false;
    config.firstScanDelay = std::chrono::hours(1);
    config.probeTimeout = 300ms;
    // Nothing outside the veth network can be reached, even by a fault.
    config.permitsProbeTarget = [targets, network = *desktop](quint32 address) {
        const std::lock_guard lock(targets->mutex);
        targets->attempted.append(ipv4::dotted(address));
        return ipv4::sameNetwork(address, network, 24);
    };
    std::unique_ptr<LiveCameraDiscovery> discovery;
    {
        // The discovery thread starts here and stays in this namespace.
        const auto inside = network.enterDesktop();
        ASSERT_TRUE(inside);
        discovery = std::make_unique<LiveCameraDiscovery>(config);
    }
    ASSERT_TRUE(waitUntil([&] { return discovery->isListening(); }));
    int falls = 0;
    QObject::connect(discovery.get(), &LiveCameraDiscovery::isActiveScanningChanged, discovery.get(), [&] {
        if (!discovery->isActiveScanning())
            ++falls;
    });
    discovery->rescan();
    ASSERT_TRUE(waitUntil([&] { return falls == 1; }, 20s));

    ASSERT_EQ(discovery->cameras().size(), 1);
    EXPECT_EQ(discovery->cameras().first().id, "veth-camera");
    EXPECT_EQ(discovery->cameras().first().host, network.cameraAddress());

    // The whole /24 of the veth link but the own address; nothing of the
    // tunnel's network, nothing of loopback.
    QStringList expected;
    for (int host = 1; host <= 254; ++host)
        if (host != 1)
            expected.append(network.prefix() + QLatin1Char('.') + QString::number(host));
    EXPECT_EQ(targets->snapshot(), expected);
    discovery.reset();
}
