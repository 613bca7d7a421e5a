/*
 * Runs the discovery inside network namespaces, where it can use its real port, multicast group
 * and interface listing without meeting the host's own network. Interfaces and addresses are set
 * up with ip commands, and a socket belongs to the namespace its thread is in when it is created.
 * Simulators and discoveries are therefore constructed while the right namespace is entered and
 * can be used from outside afterwards. The tests cover joining the group on a late interface,
 * probing past proxy settings, and sole ownership of the port.
 */
#include "LiveTestSupport.h"
#include "TestNamespaces.h"

#include "CameraSimulator.h"
#include "SimSockets.h"
#include "live/LiveCameraDiscovery.h"
#include "live/LocalIPv4Links.h"
#include "support/EventLoop.h"
#include "support/Printing.h"

#include <gtest/gtest.h>

#include <net/if.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace orvo {
namespace {

using namespace camerasim;
using test::waitUntil;

// Sets environment variables for its lifetime and restores them after.
class EnvironmentOverride {
public:
    // Has to be written out, because declaring the deleted copy constructor suppresses the
    // implicit default one.
    EnvironmentOverride() = default;
    // A copy would restore the saved values a second time, possibly over later changes.
    EnvironmentOverride(const EnvironmentOverride&) = delete;
    EnvironmentOverride& operator=(const EnvironmentOverride&) = delete;
    ~EnvironmentOverride()
    {
        // Restored in reverse, because one name may have been set more than once. If http_proxy is
        // first cleared and then set, the second entry remembers "unset" and the first the
        // original value, which must be written last.
        for (auto it = m_saved.rbegin(); it != m_saved.rend(); ++it) {
            if (it->second)
                qputenv(it->first, *it->second);
            else
                qunsetenv(it->first);
        }
    }

    void set(const char* name, const std::optional<QByteArray>& value)
    {
        // The old value is saved before the change. An unset variable is stored as nullopt, which
        // keeps it apart from one set to an empty string.
        m_saved.emplace_back(
            name, qEnvironmentVariableIsSet(name) ? std::optional<QByteArray>(qgetenv(name)) : std::nullopt);
        if (value)
            qputenv(name, *value);
        else
            qunsetenv(name);
    }

private:
    // Only the pointers to the names are kept, so the names must outlive this object; string
    // literals do.
    std::vector<std::pair<const char*, std::optional<QByteArray>>> m_saved;
};

// A UDP socket on address:port with the given reuse options; false when the
// bind fails.
bool bindsUDP(const char* address, quint16 port, bool reuseAddress, bool reusePort, UniqueFd* kept = nullptr)
{
    UniqueFd fd(::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0));
    const int one = 1;
    // Reuse options count for the conflict check made by bind, so they must be set before it.
    if (reuseAddress)
        ::setsockopt(fd.get(), SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    if (reusePort)
        ::setsockopt(fd.get(), SOL_SOCKET, SO_REUSEPORT, &one, sizeof one);
    // Dereferenced without a check, so the address must be a valid dotted IPv4 literal.
    const sockaddr_in local = *camerasim::sockets::ipv4Address(QString::fromLatin1(address), port);
    if (::bind(fd.get(), reinterpret_cast<const sockaddr*>(&local), sizeof local) != 0)
        return false;
    // Without kept, the socket closes on return and a successful probe leaves the port free again.
    // With it, the caller goes on holding the port.
    if (kept)
        *kept = std::move(fd);
    return true;
}

// The production port, nothing scanned. Loopback is not allowed as such (that
// would share the port with simulated cameras); an interface holding
// 127.0.0.1/8 stands in for the local network.
LiveLinkConfig productionPortConfig(const test::ManualClock& clock)
{
    LiveLinkConfig config = test::loopbackConfig(clock);
    config.udpPort = 45454;
    config.allowLoopbackSenders = false;
    config.interfaceAddresses = [] {
        return QList<InterfaceAddress>{
            {"eth0", IFF_UP | IFF_BROADCAST | IFF_MULTICAST | IFF_RUNNING, true, 0x7F000001, 0xFF000000}};
    };
    // An hour is far longer than a test runs, so no scan starts by itself.
    config.firstScanDelay = std::chrono::hours(1);
    config.scanInterval = std::chrono::hours(1);
    return config;
}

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
    // The process id keeps device names of test processes running at once apart. The prefixes are
    // short because Linux allows 15 characters for an interface name.
    const QString pid = QString::number(::getpid());
    const QString deskVeth = "ovd" + pid, camVeth = "ovc" + pid, tunnel = "ovt" + pid, vpn = "wg" + pid;
    ASSERT_TRUE(
        namespaces.ip({"link", "add", deskVeth, "netns", desk, "type", "veth", "peer", "name", camVeth, "netns", cam}));
    // The link is up but has no IPv4 address yet, which is the state the listener must start in.
    ASSERT_TRUE(namespaces.ip({"-n", desk, "link", "set", deskVeth, "up"}));
    ASSERT_TRUE(namespaces.ip({"-n", cam, "addr", "add", "10.77.1.23/24", "dev", camVeth}));
    ASSERT_TRUE(namespaces.ip({"-n", cam, "addr", "add", "10.88.1.5/24", "dev", camVeth}));
    ASSERT_TRUE(namespaces.ip({"-n", cam, "link", "set", camVeth, "up"}));
    // A tun device is point-to-point and can be recognised by its flags, while the tap device
    // below looks like Ethernet and has only its name to give it away. Both are up and have
    // addresses, so neither can be passed over for lacking one.
    ASSERT_TRUE(namespaces.ip({"-n", desk, "tuntap", "add", "dev", tunnel, "mode", "tun"}));
    ASSERT_TRUE(namespaces.ip({"-n", desk, "addr", "add", "10.78.1.1/24", "dev", tunnel}));
    ASSERT_TRUE(namespaces.ip({"-n", desk, "link", "set", tunnel, "up"}));
    ASSERT_TRUE(namespaces.ip({"-n", desk, "tuntap", "add", "dev", vpn, "mode", "tap"}));
    ASSERT_TRUE(namespaces.ip({"-n", desk, "addr", "add", "10.79.1.1/24", "dev", vpn}));
    ASSERT_TRUE(namespaces.ip({"-n", desk, "link", "set", vpn, "up"}));

    // Held by pointer, so the simulator can be built inside the camera namespace and still outlive
    // that block.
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
        // The config is reused, so the multicast settings must be replaced: this camera sends
        // straight to the address the desktop will get later.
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
    // Scan rounds repeat every 20 ms, but with no probe targets they contact nobody, so a camera
    // can only be found by hearing its datagrams.
    config.scanInterval = std::chrono::milliseconds(20);
    config.livenessInterval = std::chrono::hours(1);
    config.probeTargets = [](const QList<IPv4Link>&) { return QStringList(); };
    std::unique_ptr<LiveCameraDiscovery> discovery;
    {
        const test::EnteredNamespace inside(desk);
        ASSERT_TRUE(inside.ok());
        // Sockets and threads created here belong to the desktop namespace and stay in it after
        // the block ends.
        discovery = std::make_unique<LiveCameraDiscovery>(config);
    }
    ASSERT_TRUE(test::waitForListening(*discovery));
    EXPECT_EQ(discovery->boundPort(), 45454);

    // No usable address yet: no membership, the group is not heard.
    camera->sendStatus();
    // Nothing signals that a datagram was not received, so a fixed time is allowed to pass before
    // the list is checked.
    test::spin(std::chrono::milliseconds(100));
    EXPECT_TRUE(discovery->cameras().isEmpty());

    ASSERT_TRUE(namespaces.ip({"-n", desk, "addr", "add", "10.77.1.1/24", "dev", deskVeth}));
    ASSERT_TRUE(waitUntil([&] { return log.count({"joined the camera group on 10.77.1.1"}) == 1; }));
    // The status is sent again on each try, because UDP does not promise delivery and a single
    // datagram right after the join could be lost.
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
    // Both devices had their addresses before the listener started, so by the time the veth was
    // joined they had been there to join for longer.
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
        // The system listing shows the interfaces of the namespace the calling thread is in, hence
        // the block. The tunnel, the tap device and loopback must be filtered out of it.
        const QList<IPv4Link> links = localIPv4Links(systemInterfaceAddresses());
        EXPECT_EQ(links, (QList<IPv4Link>{{"10.77.1.1", 24, deskVeth}}));
    }

    // The discovery goes first, while the clock and the log capture it was built with still exist.
    discovery.reset();
    simulator.reset();
}

// Identity probes go to a camera on a private address (a proxy is never
// asked for loopback addresses), with every proxy variable of the
// environment naming a proxy that must see nothing.
TEST(LiveDiscoveryInNamespace, ProbesConnectDirectlyWhateverProxyTheEnvironmentNames)
{
    ORVO_REQUIRE_NETWORK_NAMESPACES();
    test::TestNamespaces namespaces;
    const QString lan = namespaces.add(QStringLiteral("orvo-proxy"));
    ASSERT_FALSE(lan.isEmpty());
    ASSERT_TRUE(namespaces.ip({"-n", lan, "link", "add", "lan0", "type", "veth", "peer", "name", "lan1"}));
    ASSERT_TRUE(namespaces.ip({"-n", lan, "addr", "add", "10.77.9.1/24", "dev", "lan0"}));
    ASSERT_TRUE(namespaces.ip({"-n", lan, "link", "set", "lan0", "up"}));
    // Both ends of the pair live in one namespace here. The peer has to be up as well, since a
    // veth end has carrier only while the other end is up.
    ASSERT_TRUE(namespaces.ip({"-n", lan, "link", "set", "lan1", "up"}));

    const test::EnteredNamespace inside(lan);
    ASSERT_TRUE(inside.ok());
    // The proxy only listens: a connection to it would wait in its queue.
    const UniqueFd proxy = camerasim::sockets::listeningTCP(QStringLiteral("127.0.0.1"), 0, 16);
    const QByteArray proxyURL = "http://127.0.0.1:" + QByteArray::number(camerasim::sockets::localPort(proxy.get()));
    CameraSimulator simulator;
    SimulatedCameraConfig cameraConfig;
    cameraConfig.address = QStringLiteral("10.77.9.23");
    cameraConfig.udpPort = 0;
    cameraConfig.id = QStringLiteral("lan-camera");
    cameraConfig.name = QStringLiteral("LAN Camera");
    // The address must exist on lan0 before the camera is added, because a socket can normally
    // bind only to an address of its own namespace.
    ASSERT_TRUE(namespaces.ip({"-n", lan, "addr", "add", "10.77.9.23/24", "dev", "lan0"}));
    SimulatedCamera& camera = simulator.addCamera(cameraConfig);
    // Counts the probes recorded since the simulator was created, so each pass of the loop
    // compares with the count taken before its scan.
    const auto probes = [&] {
        return std::count_if(
            simulator.requests().cbegin(), simulator.requests().cend(), [](const RecordedCameraRequest& request) {
                return request.kind == RecordedCameraRequest::Kind::identityProbe;
            });
    };

    const char* variables[] = {"http_proxy", "https_proxy", "all_proxy"};
    for (const char* variable : variables) {
        // Declared first in the loop body, so the variables are in place before the discovery
        // exists and are restored only after it is gone.
        EnvironmentOverride environment;
        // Both spellings are cleared so that one variable at a time is tested. A no_proxy
        // inherited from outside could exempt the camera and let the test succeed for the wrong
        // reason.
        for (const char* name : {"http_proxy", "https_proxy", "all_proxy", "HTTP_PROXY", "HTTPS_PROXY", "ALL_PROXY",
                 "no_proxy", "NO_PROXY"})
            environment.set(name, std::nullopt);
        environment.set(variable, proxyURL);

        test::ManualClock clock;
        LiveLinkConfig config = test::loopbackConfig(clock);
        // The automatic scan is put off, so the one started by rescan below is the only one and
        // exactly one probe can be expected.
        config.firstScanDelay = std::chrono::hours(1);
        config.scanInterval = std::chrono::hours(1);
        config.interfaceAddresses = systemInterfaceAddresses; // the namespace's lan0
        config.cameraTCPPort = camera.tcpPort();
        config.probeTimeout = std::chrono::milliseconds(2000);
        config.probeTargets = [](const QList<IPv4Link>&) { return QStringList{QStringLiteral("10.77.9.23")}; };
        config.permitsProbeTarget = [](quint32 address) { return address >> 8 == 0x0A4D09; };
        LiveCameraDiscovery discovery(config);
        const auto probesBefore = probes();
        int scanningFalls = 0;
        // The signal reports both the start and the end of a scan; only the end, when scanning is
        // no longer active, adds one. Connecting before rescan makes sure that the end is not
        // missed.
        QObject::connect(&discovery, &LiveCameraDiscovery::isActiveScanningChanged, &discovery,
            [&] { scanningFalls += discovery.isActiveScanning() ? 0 : 1; });
        discovery.rescan();
        // Ten seconds leave room for the 2-second probe timeout, so even an unanswered probe lets
        // the scan finish and the checks below say what went wrong.
        ASSERT_TRUE(waitUntil([&] { return scanningFalls == 1; }, std::chrono::seconds(10))) << variable;
        EXPECT_EQ(probes(), probesBefore + 1) << variable;
        ASSERT_EQ(discovery.cameras().size(), 1) << variable;
        EXPECT_EQ(discovery.cameras().first().id, "lan-camera") << variable;
        EXPECT_EQ(discovery.cameras().first().host, "10.77.9.23") << variable;
        // A negative result means no connection is waiting in the proxy's queue. The listening
        // socket has to be non-blocking for this call to return at once when the queue is empty.
        EXPECT_LT(::accept(proxy.get(), nullptr, nullptr), 0) << variable << ": the proxy was asked";
    }
}

// With address or port reuse, Linux would split unicast datagrams between
// two listeners of the port; the listener's port is its own.
TEST(LiveDiscoveryInNamespace, ThePortIsNotSharedWithASecondListener)
{
    ORVO_REQUIRE_NETWORK_NAMESPACES();
    test::TestNamespaces namespaces;
    const QString desk = namespaces.add(QStringLiteral("orvo-port"));
    ASSERT_FALSE(desk.isEmpty());
    const test::EnteredNamespace inside(desk);
    ASSERT_TRUE(inside.ok());
    const QString unavailable = QStringLiteral("UDP port 45454 is unavailable.");
    test::ManualClock clock;
    {
        // The block ends the life of both discoveries, so the port is free again for the bind that
        // follows it.
        LiveCameraDiscovery first(productionPortConfig(clock));
        ASSERT_TRUE(test::waitForListening(first));
        EXPECT_EQ(first.boundPort(), 45454);

        LiveCameraDiscovery second(productionPortConfig(clock));
        ASSERT_TRUE(waitUntil([&] { return second.errorMessage().has_value(); }));
        EXPECT_EQ(*second.errorMessage(), unavailable);
        EXPECT_FALSE(second.isListening());

        struct Intruder {
            const char* address;
            bool reuseAddress;
            bool reusePort;
        };
        // Linux lets UDP sockets share a port only when both have set the matching reuse option.
        // An intruder that got in would thus show that the listener had set one itself. The 127.x
        // entries check that a more specific address does not get around the listener's bind
        // either.
        const Intruder intruders[] = {
            {"0.0.0.0", false, false},
            {"0.0.0.0", true, false},
            {"0.0.0.0", false, true},
            {"0.0.0.0", true, true},
            {"127.0.0.1", true, true},
            {"127.0.0.7", true, false},
        };
        for (const Intruder& intruder : intruders)
            EXPECT_FALSE(bindsUDP(intruder.address, 45454, intruder.reuseAddress, intruder.reusePort))
                << intruder.address << " reuse address " << intruder.reuseAddress << " reuse port "
                << intruder.reusePort;

        // Every camera is heard by the one listener.
        CameraSimulator simulator;
        for (int n = 2; n <= 9; ++n) {
            SimulatedCameraConfig config;
            config.address = QStringLiteral("127.0.0.%1").arg(n);
            // Port 0 takes an ephemeral port, so the camera sockets do not compete for 45454
            // themselves.
            config.udpPort = 0;
            config.destinationPort = 45454;
            config.id = QStringLiteral("cam-%1").arg(n);
            config.name = config.id;
            simulator.addCamera(config).sendStatus();
        }
        EXPECT_TRUE(waitUntil([&] { return first.cameras().size() == 8; }));
    }

    // A program that took the port first, with every reuse option, keeps it.
    UniqueFd taken;
    // Success here also shows that the first listener released the port. The socket is kept in
    // taken, since it would otherwise close on return and leave the port to the next discovery.
    ASSERT_TRUE(bindsUDP("0.0.0.0", 45454, true, true, &taken));
    LiveCameraDiscovery late(productionPortConfig(clock));
    ASSERT_TRUE(waitUntil([&] { return late.errorMessage().has_value(); }));
    // The other socket's reuse options do not help the late listener: sharing needs them on both
    // sides, so its bind must fail and be reported.
    EXPECT_EQ(*late.errorMessage(), unavailable);
    EXPECT_FALSE(late.isListening());
}

} // namespace
} // namespace orvo
