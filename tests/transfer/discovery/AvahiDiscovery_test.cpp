// LANDiscovery on a real avahi-daemon, each test in a private mDNS world
// (see MdnsTestNetwork): services advertised with avahi-publish are found,
// resolved, lost and found again, also when the daemon or the bus come late.

#include "transfer/AvahiDnsSdBackend.h"
#include "transfer/LANDiscovery.h"

#include "support/EventLoop.h"
#include "support/SkipOrFail.h"
#include "transfer/discovery/MdnsTestNetwork.h"

#include <gtest/gtest.h>

using namespace orvo;
using namespace std::chrono_literals;
using orvo::test::MdnsTestNetwork;
using orvo::test::spin;
using orvo::test::waitUntil;

namespace {

// Generous: a daemon on a loaded machine can be slow; success comes early.
constexpr auto kDeadline = 15s;

// Mixes lower and upper case so that the comparison with certificateSHA256 fails if the advertised
// text is normalized on the way.
const QString kDigest = QStringLiteral("00112233445566778899aabbccddeeff00112233445566778899AABBCCDDEEFF");

// Each test gets a fresh fixture object and with it its own network. A discovery created in a test
// body is destroyed before the fixture, so the network outlives it.
class AvahiDiscoveryTest : public ::testing::Test {
protected:
    // Runs before the test body, so a machine that cannot provide the private daemon reports the
    // reason here instead of running into a deadline. An empty reason means that the test can go
    // on.
    void SetUp() override
    {
        const QString reason = network.unavailableReason();
        if (!reason.isEmpty())
            ORVO_SKIP_OR_FAIL("no private avahi-daemon: " << reason.toStdString());
    }

    // The tests call no start method on the result: creating it is enough for the search to begin.
    static std::unique_ptr<LANDiscovery> makeDiscovery()
    {
        return std::make_unique<LANDiscovery>(std::make_unique<AvahiDnsSdBackend>(100ms));
    }

    // Keeps the order of devices(), so comparing with a list checks the order as well as the
    // names.
    static QStringList names(const LANDiscovery& discovery)
    {
        QStringList list;
        for (const DiscoveredDevice& device : discovery.devices())
            list.append(device.serviceName);
        return list;
    }

    int publishPhone()
    {
        // The entries cover several forms at once: a catalog path without a leading slash, a key
        // without a value and a flag in upper case. The type is published without the trailing dot
        // that serviceType shows later. The returned number is what unpublish() takes.
        return network.publish(QStringLiteral("Phone A"), QStringLiteral("_orvo-transfer._tcp"), 8443,
            {"catalog=orvo/v1/catalog", "sessionId=session-1", "deviceId", "fp=" + kDigest, "foreground=TRUE"});
    }

    MdnsTestNetwork network;
};

} // namespace

TEST_F(AvahiDiscoveryTest, FindsResolvesAndLosesAdvertisedServices)
{
    ASSERT_TRUE(network.startBus()) << network.log();
    ASSERT_TRUE(network.startDaemon()) << network.log();
    publishPhone();
    const int legacy = network.publish(QStringLiteral("Bühne Cam"), QStringLiteral("_orvo._tcp"), 8080, {});

    const auto discovery = makeDiscovery();
    // Both services must be present before the list is read by index, because they may be resolved
    // at different times.
    ASSERT_TRUE(waitUntil([&] { return discovery->devices().size() == 2; }, kDeadline)) << network.log();
    // The camera was published last but is listed first, so the order is not that of publishing.
    // The indexes 0 and 1 below rely on this.
    EXPECT_EQ(names(*discovery), (QStringList{QStringLiteral("Bühne Cam"), QStringLiteral("Phone A")}));

    const DiscoveredDevice& cam = discovery->devices().at(0);
    EXPECT_EQ(cam.serviceType, QStringLiteral("_orvo._tcp."));
    // This service has no TXT entries, so scheme and path are the defaults of the legacy type.
    EXPECT_EQ(
        cam.catalogURL.toString(), QStringLiteral("http://%1:8080/orvo/v1/catalog").arg(MdnsTestNetwork::hostName()));
    EXPECT_FALSE(cam.sessionId);
    EXPECT_EQ(cam.pairPath, QStringLiteral("/orvo/v1/pair"));

    const DiscoveredDevice& phone = discovery->devices().at(1);
    EXPECT_EQ(phone.serviceType, QStringLiteral("_orvo-transfer._tcp."));
    EXPECT_EQ(phone.catalogURL.toString(),
        QStringLiteral("https://%1:8443/orvo/v1/catalog").arg(MdnsTestNetwork::hostName()));
    EXPECT_EQ(phone.sessionId, QStringLiteral("session-1"));
    EXPECT_EQ(phone.deviceId, QString("")); // a key without "=" reads as empty
    EXPECT_EQ(phone.certificateSHA256, kDigest);
    EXPECT_TRUE(phone.foregroundOnly);
    EXPECT_TRUE(phone.supportsAuthenticatedTransfer());

    network.unpublish(legacy);
    ASSERT_TRUE(waitUntil([&] { return discovery->devices().size() == 1; }, kDeadline)) << network.log();
    EXPECT_EQ(names(*discovery), QStringList{QStringLiteral("Phone A")});

    // The list must be empty as soon as restart() returns, before any events are processed. The
    // phone is still advertised and has to be found anew, while the withdrawn camera must not
    // return.
    discovery->restart();
    EXPECT_TRUE(discovery->devices().isEmpty());
    ASSERT_TRUE(waitUntil([&] { return discovery->devices().size() == 1; }, kDeadline)) << network.log();
    EXPECT_EQ(names(*discovery), QStringList{QStringLiteral("Phone A")});
}

TEST_F(AvahiDiscoveryTest, WaitsForTheDaemonAndFollowsItAwayAndBack)
{
    ASSERT_TRUE(network.startBus()) << network.log();
    const auto discovery = makeDiscovery();
    // Lets events run with a bus but no daemon. A missing daemon must not end the search, or the
    // later start would go unnoticed.
    spin(100ms);
    EXPECT_TRUE(discovery->isSearching());
    EXPECT_TRUE(discovery->devices().isEmpty());

    // Published once, before the daemon runs, and not repeated after the stop below, so the same
    // advertisement has to serve both daemon starts.
    publishPhone();
    ASSERT_TRUE(network.startDaemon()) << network.log();
    ASSERT_TRUE(waitUntil([&] { return discovery->devices().size() == 1; }, kDeadline)) << network.log();

    // Gone with the daemon ...
    network.stopDaemon();
    ASSERT_TRUE(waitUntil([&] { return discovery->devices().isEmpty(); }, kDeadline)) << network.log();

    // ... and back with it.
    ASSERT_TRUE(network.startDaemon()) << network.log();
    ASSERT_TRUE(waitUntil([&] { return discovery->devices().size() == 1; }, kDeadline)) << network.log();
    EXPECT_EQ(names(*discovery), QStringList{QStringLiteral("Phone A")});
}

TEST_F(AvahiDiscoveryTest, StartsBrowsingOnceTheSystemBusAppears)
{
    const auto discovery = makeDiscovery(); // no bus at all yet
    spin(150ms);
    EXPECT_TRUE(discovery->devices().isEmpty());

    // The discovery is not restarted here; it has to notice the bus by itself. The daemon needs
    // the bus, hence this order.
    ASSERT_TRUE(network.startBus()) << network.log();
    ASSERT_TRUE(network.startDaemon()) << network.log();
    publishPhone();
    ASSERT_TRUE(waitUntil([&] { return discovery->devices().size() == 1; }, kDeadline)) << network.log();
    // The session ID comes from the TXT record, so this shows that the service was resolved and
    // not just seen by name.
    EXPECT_EQ(discovery->devices().front().sessionId, QStringLiteral("session-1"));
}
