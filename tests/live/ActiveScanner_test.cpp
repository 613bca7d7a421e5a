/*
 * Runs an ActiveScanner against real TCP listeners on loopback and checks how many probes it keeps
 * open, which targets it passes over and when it reports that it is idle. SilentCameras accepts
 * connections and sends nothing, so a probe stays open until a test aborts its socket, and that
 * holds the running and queued counts still enough to compare exactly. The guard in the settings
 * sees the addresses the scanner asks about and refuses those outside loopback. Accepts and closes
 * are noticed as the event loop turns, so the tests wait with waitUntil or spin before they
 * compare such counts.
 */
#include "live/ActiveScanner.h"

#include "support/EventLoop.h"
#include "support/Printing.h"

#include <QTcpServer>
#include <QTcpSocket>

#include <gtest/gtest.h>

#include <unistd.h>

#include <memory>
#include <vector>

using namespace orvo;
using namespace std::chrono_literals;
using orvo::test::spin;
using orvo::test::waitUntil;

namespace {

// A loopback network of this process: 127.A.B.0/24, A from the pid, B per
// test, so that parallel test processes never share an address.
QString loopbackNetwork(int test)
{
    // The second octet runs from 40 to 239: pid 1234 gives 34 + 40 = 74, so test 1 works in
    // 127.74.1. The caller appends the host octet.
    return QStringLiteral("127.%1.%2").arg(::getpid() % 200 + 40).arg(test);
}

bool isLoopback(quint32 address)
{
    return address >> 24 == 127;
}

// Cameras that accept a probe and then say nothing until the test lets go,
// all on one port: each holds its probe's slot for as long as the test wants.
class SilentCameras {
public:
    bool listen(const QString& network, int count)
    {
        // The port is free on host 1 but may be taken on a later one. One failed bind gives up the
        // whole set and starts over with a new port, up to 20 times.
        for (int attempt = 0; attempt < 20; ++attempt) {
            // Destroying the servers of a failed attempt closes their listeners before the next
            // one binds.
            m_servers.clear();
            // Port 0 lets the system choose for host 1; the later hosts then ask for the port it
            // got.
            quint16 port = 0;
            bool bound = true;
            for (int host = 1; host <= count && bound; ++host) {
                auto server = std::make_unique<QTcpServer>();
                bound = server->listen(QHostAddress(network + QLatin1Char('.') + QString::number(host)), port);
                if (bound) {
                    port = server->serverPort();
                    // The server is also the context object, so the connection ends with it. The
                    // lambda keeps `this`, so the SilentCameras object must stay where it is once
                    // it listens.
                    QObject::connect(server.get(), &QTcpServer::newConnection, server.get(), [this, s = server.get()] {
                        while (QTcpSocket* socket = s->nextPendingConnection())
                            m_connections.push_back(socket);
                    });
                    m_servers.push_back(std::move(server));
                }
            }
            if (bound) {
                m_port = port;
                return true;
            }
        }
        return false;
    }

    quint16 port() const { return m_port; }
    // Counts released connections too, since an aborted socket stays in the list; the number does
    // not fall when a probe ends.
    int accepted() const { return int(m_connections.size()); }
    // Closes the oldest held connection, which ends its probe.
    void releaseOne() { m_connections.at(m_released++)->abort(); }
    int released() const { return m_released; }

private:
    std::vector<std::unique_ptr<QTcpServer>> m_servers;
    std::vector<QTcpSocket*> m_connections; // children of their servers
    // Both the number released and the index of the next connection to abort. It must stay below
    // accepted(), or at() throws.
    int m_released = 0;
    quint16 m_port = 0;
};

} // namespace

TEST(ActiveScanner, RunsAtMost24ProbesAndFallsIdleAfterTheLast)
{
    const QString network = loopbackNetwork(1);
    SilentCameras cameras;
    ASSERT_TRUE(cameras.listen(network, 30));

    int idleCalls = 0;
    QStringList attempted;
    // The guard logs an address when the scanner asks about it, so `attempted` shows the order in
    // which hosts leave the queue.
    ActiveScanSettings settings{cameras.port(), 30s, 24, [&](quint32 address) {
                                    attempted.append(QHostAddress(address).toString());
                                    return isLoopback(address);
                                }};
    ActiveScanner scanner(
        settings, [] { return quint64(0); }, [](const QString&, const QByteArray&, quint64) {}, [&] { ++idleCalls; });

    QStringList hosts;
    for (int host = 1; host <= 30; ++host)
        hosts.append(network + QLatin1Char('.') + QString::number(host));
    scanner.scan(hosts);
    EXPECT_TRUE(scanner.isScanning());
    // No event loop turn lies between scan() and these checks, so the first 24 probes must start
    // inside the call, leaving 30 - 24 = 6 queued.
    EXPECT_EQ(scanner.runningProbes(), 24);
    EXPECT_EQ(scanner.queuedHosts(), 6);
    EXPECT_EQ(attempted, hosts.mid(0, 24)); // in queue order
    ASSERT_TRUE(waitUntil([&] { return cameras.accepted() == 24; }));
    // Gives a 25th connection time to arrive, so that a broken limit would show in the next check.
    spin(50ms);
    EXPECT_EQ(cameras.accepted(), 24);

    // A scan while one runs changes nothing.
    scanner.scan({network + QStringLiteral(".200")});
    // Had the extra host been queued, this would be 7.
    EXPECT_EQ(scanner.queuedHosts(), 6);

    // Each finished probe starts the next queued host.
    cameras.releaseOne();
    ASSERT_TRUE(waitUntil([&] { return cameras.accepted() == 25; }));
    EXPECT_EQ(scanner.runningProbes(), 24);
    EXPECT_EQ(scanner.queuedHosts(), 5);

    // Ends probes 2 to 29 one at a time. After the seventh release, for example, running and
    // queued hosts must come to 30 - 7 = 23 before the next socket is aborted.
    while (cameras.released() < 29) {
        cameras.releaseOne();
        ASSERT_TRUE(
            waitUntil([&] { return scanner.runningProbes() + scanner.queuedHosts() == 30 - cameras.released(); }));
    }
    EXPECT_EQ(cameras.accepted(), 30);
    EXPECT_EQ(scanner.runningProbes(), 1);
    // One probe is still open, so the idle call must not have come yet.
    EXPECT_EQ(idleCalls, 0);
    cameras.releaseOne();
    ASSERT_TRUE(waitUntil([&] { return idleCalls > 0; }));
    // Leaves time for a second idle call, which the count of exactly one would catch.
    spin(20ms);
    EXPECT_EQ(idleCalls, 1);
    EXPECT_FALSE(scanner.isScanning());
    EXPECT_EQ(attempted, hosts);
}

TEST(ActiveScanner, PassesOverRefusedAndMalformedTargetsWithoutConnecting)
{
    const QString network = loopbackNetwork(2);
    SilentCameras cameras;
    ASSERT_TRUE(cameras.listen(network, 1));
    QStringList attempted;
    int idleCalls = 0;
    ActiveScanSettings settings{cameras.port(), 30s, 24, [&](quint32 address) {
                                    attempted.append(QHostAddress(address).toString());
                                    return isLoopback(address);
                                }};
    ActiveScanner scanner(
        settings, [] { return quint64(0); }, [](const QString&, const QByteArray&, quint64) {}, [&] { ++idleCalls; });
    // A name is never resolved, an IPv6 address never tried, and the test's
    // guard keeps everything outside loopback out of reach.
    scanner.scan({"localhost", "::1", "192.168.1.5", "10.0.0.1", "not an address"});
    // Checked without turning the event loop: with no probe to start, scan() itself has to report
    // idle before it returns.
    EXPECT_EQ(idleCalls, 1);
    EXPECT_FALSE(scanner.isScanning());
    // The three strings that are not IPv4 addresses are dropped before the guard is asked; the two
    // others reach it and are refused.
    EXPECT_EQ(attempted, (QStringList{"192.168.1.5", "10.0.0.1"}));
}

TEST(ActiveScanner, DestructionEndsEveryProbeWithoutCallingBack)
{
    const QString network = loopbackNetwork(3);
    SilentCameras cameras;
    ASSERT_TRUE(cameras.listen(network, 3));
    // Declared outside the scanner's scope because both callbacks hold a reference to it, and it
    // is read after the scanner is gone.
    bool calledBack = false;
    {
        ActiveScanner scanner(
            ActiveScanSettings{cameras.port(), 30s, 24, isLoopback}, [] { return quint64(0); },
            [&](const QString&, const QByteArray&, quint64) { calledBack = true; }, [&] { calledBack = true; });
        scanner.scan({network + ".1", network + ".2", network + ".3"});
        // All three probes must be open when the scope closes, otherwise the destructor would have
        // less to end.
        ASSERT_TRUE(waitUntil([&] { return cameras.accepted() == 3; }));
    }
    // A callback left in the event queue by the destructor would run here.
    spin(50ms);
    EXPECT_FALSE(calledBack);
}
