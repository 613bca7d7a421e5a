// A phone found by a real avahi-daemon is paired with and downloaded from at
// the address Avahi resolved (IPv4 where the phone has it, else its IPv6
// link-local address through the desktop's end of the link), although its
// ".local" host name means nothing to this computer's resolver: no mDNS name
// service is needed. The phone lives in a network namespace of its own,
// announced by its own daemon over multicast DNS on a veth link to the
// desktop's namespace (see MdnsTestNetwork).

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

#include <net/if.h>

#include <ostream>

using namespace orvo;
using namespace std::chrono_literals;
using orvo::test::await;
using orvo::test::MdnsTestNetwork;
using orvo::test::waitUntil;

namespace {

// Generous: daemons on a loaded machine can be slow; success comes early.
constexpr auto kDeadline = 30s;

using Families = MdnsTestNetwork::Families;

// Which of its addresses the phone's host announces, and where the phone
// listens: at exactly the address the desktop must choose, so that any other
// choice fails to connect.
struct Case {
    const char* name;
    Families announced;
    bool listensOnIPv6; // on every IPv6 address of its namespace, else on its IPv4 one
};

void PrintTo(const Case& c, std::ostream* out)
{
    *out << c.name;
}

class PairingByDiscovery : public ::testing::TestWithParam<Case> { };

} // namespace

TEST_P(PairingByDiscovery, PairsLoadsTheCatalogAndDownloadsARangeAtTheResolvedAddress)
{
    const Case& c = GetParam();
    MdnsTestNetwork network(MdnsTestNetwork::Topology::linkedToPhone);
    if (const QString reason = network.unavailableReason(); !reason.isEmpty())
        ORVO_SKIP_OR_FAIL("no private avahi-daemons: " << reason.toStdString());

    std::unique_ptr<phonesim::PhoneSimulator> phone;
    {
        const auto inPhone = network.enterPhone();
        ASSERT_TRUE(inPhone);
        phonesim::PhoneSimulatorConfig config;
        config.address = c.listensOnIPv6 ? QStringLiteral("::") : network.phoneAddress();
        config.serviceName = QStringLiteral("Bühne Phone");
        phone = std::make_unique<phonesim::PhoneSimulator>(config);
    }
    phone->addClip(phonesim::SimulatedClip::generated(QStringLiteral("A001.mov"), 2 * 1024 * 1024 + 3, 11));

    // Everything of the desktop, its requests included, runs in its namespace.
    const auto inDesktop = network.enterDesktop();
    ASSERT_TRUE(inDesktop);
    ASSERT_TRUE(network.startBus()) << network.log();
    ASSERT_TRUE(network.startDaemon()) << network.log();
    ASSERT_TRUE(network.startPhoneDaemon(phone->config().serviceName, QStringLiteral("_orvo-transfer._tcp"),
        phone->port(), phone->txtRecord(), c.announced))
        << network.log();

    const auto isTheWayThere = [&](const ConnectTarget& target) {
        if (!c.listensOnIPv6)
            return target == ConnectTarget{network.phoneAddress().toLatin1(), 0};
        return target.address.startsWith("[fe80:")
            && target.scopeId == int(::if_nametoindex(network.desktopLink().toLatin1().constData()));
    };
    const auto addresses = std::make_shared<ResolvedAddressBook>();
    LANDiscovery discovery(std::make_unique<AvahiDnsSdBackend>(100ms), kDeadline, addresses);
    const QString host = MdnsTestNetwork::phoneHostName();
    ASSERT_TRUE(waitUntil(
        [&] {
            const auto target = addresses->find(host, phone->port());
            return discovery.devices().size() == 1 && target && isTheWayThere(*target);
        },
        kDeadline))
        << "devices: " << discovery.devices().size() << ", connecting to: "
        << addresses->find(host, phone->port()).value_or(ConnectTarget{"none", 0}).address.toStdString() << "\n"
        << network.log();

    // The device is what the phone advertised, by name; only the way there
    // is the resolved address.
    const DiscoveredDevice device = discovery.devices().front();
    EXPECT_EQ(device.serviceName, phone->config().serviceName);
    EXPECT_EQ(
        device.catalogURL.toString(), QStringLiteral("https://%1:%2/orvo/v1/catalog").arg(host).arg(phone->port()));
    EXPECT_EQ(device.certificateSHA256, phone->certificateSHA256());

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

INSTANTIATE_TEST_SUITE_P(Addresses, PairingByDiscovery,
    ::testing::Values(Case{"IPv4", Families::ipv4, false}, Case{"IPv6LinkLocal", Families::ipv6, true},
        Case{"IPv4BeforeIPv6", Families::both, false}),
    [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });
