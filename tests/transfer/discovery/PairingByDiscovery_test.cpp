// A phone found by a real avahi-daemon is paired with and downloaded from at
// the address Avahi resolved, although its ".local" host name means nothing
// to this computer's resolver (no mDNS name service is needed). The phone
// lives in a network namespace of its own, announced by its own daemon over
// multicast DNS on a veth link to the desktop's namespace (see
// MdnsTestNetwork).

#include "PhoneSimulator.h"
#include "SimulatedClip.h"

#include "support/AwaitInTest.h"
#include "support/EventLoop.h"
#include "support/SkipOrFail.h"
#include "transfer/AuthenticatedTransferClient.h"
#include "transfer/AvahiDnsSdBackend.h"
#include "transfer/LANDiscovery.h"
#include "transfer/ResolvedAddressBook.h"
#include "transfer/TransferProtocol.h"
#include "transfer/discovery/MdnsTestNetwork.h"

#include <gtest/gtest.h>

using namespace orvo;
using namespace std::chrono_literals;
using orvo::test::await;
using orvo::test::MdnsTestNetwork;
using orvo::test::waitUntil;

namespace {

// Generous: daemons on a loaded machine can be slow; success comes early.
constexpr auto kDeadline = 30s;

} // namespace

TEST(PairingByDiscovery, PairsLoadsTheCatalogAndDownloadsARangeAtTheResolvedAddress)
{
    MdnsTestNetwork network(MdnsTestNetwork::Topology::linkedToPhone);
    if (const QString reason = network.unavailableReason(); !reason.isEmpty())
        ORVO_SKIP_OR_FAIL("no private avahi-daemons: " << reason.toStdString());

    // The phone listens on its address in its own namespace only.
    std::unique_ptr<phonesim::PhoneSimulator> phone;
    {
        const auto inPhone = network.enterPhone();
        ASSERT_TRUE(inPhone);
        phonesim::PhoneSimulatorConfig config;
        config.address = network.phoneAddress();
        config.serviceName = QStringLiteral("Bühne Phone");
        phone = std::make_unique<phonesim::PhoneSimulator>(config);
    }
    phone->addClip(phonesim::SimulatedClip::generated(QStringLiteral("A001.mov"), 2 * 1024 * 1024 + 3, 11));

    // Everything of the desktop, its requests included, runs in its namespace.
    const auto inDesktop = network.enterDesktop();
    ASSERT_TRUE(inDesktop);
    ASSERT_TRUE(network.startBus()) << network.log();
    ASSERT_TRUE(network.startDaemon()) << network.log();
    ASSERT_TRUE(network.startPhoneDaemon(
        phone->config().serviceName, QStringLiteral("_orvo-transfer._tcp"), phone->port(), phone->txtRecord()))
        << network.log();

    const auto addresses = std::make_shared<ResolvedAddressBook>();
    LANDiscovery discovery(std::make_unique<AvahiDnsSdBackend>(100ms), kDeadline, addresses);
    const QString host = MdnsTestNetwork::phoneHostName();
    ASSERT_TRUE(
        waitUntil([&] { return discovery.devices().size() == 1 && addresses->find(host, phone->port()); }, kDeadline))
        << network.log();

    // The device is what the phone advertised, by name; only the way there
    // is the resolved address.
    const DiscoveredDevice device = discovery.devices().front();
    EXPECT_EQ(device.serviceName, phone->config().serviceName);
    EXPECT_EQ(
        device.catalogURL.toString(), QStringLiteral("https://%1:%2/orvo/v1/catalog").arg(host).arg(phone->port()));
    EXPECT_EQ(device.certificateSHA256, phone->certificateSHA256());
    EXPECT_EQ(addresses->find(host, phone->port()), (ConnectTarget{network.phoneAddress().toLatin1(), 0}));

    TransferClientConfig config;
    config.requestTimeout = kDeadline;
    config.connectTimeout = kDeadline;
    config.resolvedAddresses = addresses;
    const auto client = await(AuthenticatedTransferClient::pair(
        device, QStringLiteral("123456"), QStringLiteral("collector-1"), QStringLiteral("Studio"), true, config));
    ASSERT_TRUE(client);
    EXPECT_EQ(client->catalogURL(), device.catalogURL);

    const phonesim::SimulatedClip clip = phone->clips().first();
    EXPECT_EQ(await(client->fetchCatalog()), phone->builtCatalog());
    const QUrl fileURL = TransferProtocol::resolvedClipURL(
        QStringLiteral("/orvo/v1/files/") + clip.clipId, clip.clipId, client->catalogURL(), false);
    const qint64 start = 1024 * 1024 - 7;
    const qint64 end = clip.sizeBytes - 1;
    QByteArray expected(end - start + 1, Qt::Uninitialized);
    phonesim::fillGeneratedBytes(clip.seed, start, expected.data(), expected.size());
    EXPECT_EQ(await(client->fetchRange(fileURL, start, end, clip.sizeBytes, clip.sha256)), expected);

    await(client->end());
    EXPECT_EQ(phone->activeSessionCount(), 0);
    EXPECT_EQ(phone->requests().size(), 4) << "pair, catalog, range, end";
}
