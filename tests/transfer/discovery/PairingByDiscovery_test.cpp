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

#include <functional>
#include <optional>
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
using Client = std::shared_ptr<AuthenticatedTransferClient>;

// A desktop and a phone on a link of their own. Everything of the desktop,
// its requests included, runs in the desktop's namespace.
class PhoneOnALink : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (const QString reason = network.unavailableReason(); !reason.isEmpty())
            ORVO_SKIP_OR_FAIL("no private avahi-daemons: " << reason.toStdString());
        inDesktop.emplace(network.desktopNamespace());
        ASSERT_TRUE(*inDesktop);
    }

    // The phone listens on `listenAddress` in its own namespace only and is
    // announced with its host's addresses of `families`; discovery starts.
    void startPhone(const QString& listenAddress, Families families)
    {
        {
            const auto inPhone = network.enterPhone();
            ASSERT_TRUE(inPhone);
            phonesim::PhoneSimulatorConfig config;
            config.address = listenAddress;
            config.serviceName = QStringLiteral("Bühne Phone");
            phone = std::make_unique<phonesim::PhoneSimulator>(config);
        }
        phone->addClip(phonesim::SimulatedClip::generated(QStringLiteral("A001.mov"), 2 * 1024 * 1024 + 3, 11));
        ASSERT_TRUE(network.startBus()) << network.log();
        ASSERT_TRUE(network.startDaemon()) << network.log();
        ASSERT_TRUE(network.startPhoneDaemon(phone->config().serviceName, QStringLiteral("_orvo-transfer._tcp"),
            phone->port(), phone->txtRecord(), families))
            << network.log();
        discovery = std::make_unique<LANDiscovery>(std::make_unique<AvahiDnsSdBackend>(100ms), kDeadline, addresses);
    }

    // Waits until the phone is listed and connections to it go where `wanted`
    // says they should.
    ::testing::AssertionResult connectsTo(const std::function<bool(const ConnectTarget&)>& wanted)
    {
        const auto target = [&] { return addresses->find(host, phone->port()); };
        if (waitUntil([&] { return discovery->devices().size() == 1 && target() && wanted(*target()); }, kDeadline))
            return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure()
            << "devices: " << discovery->devices().size()
            << ", connecting to: " << target().value_or(ConnectTarget{"nothing", 0}).address.toStdString() << "\n"
            << network.log();
    }

    // The device is what the phone advertised, by name; only the way there
    // is the resolved address.
    void expectTheDeviceAsAdvertised() const
    {
        ASSERT_EQ(discovery->devices().size(), 1);
        const DiscoveredDevice& device = discovery->devices().front();
        EXPECT_EQ(device.serviceName, phone->config().serviceName);
        EXPECT_EQ(
            device.catalogURL.toString(), QStringLiteral("https://%1:%2/orvo/v1/catalog").arg(host).arg(phone->port()));
        EXPECT_EQ(device.certificateSHA256, phone->certificateSHA256());
    }

    Client pair() const
    {
        TransferClientConfig config;
        config.requestTimeout = kDeadline;
        config.connectTimeout = kDeadline;
        config.resolvedAddresses = addresses;
        return await(AuthenticatedTransferClient::pair(discovery->devices().front(), QStringLiteral("123456"),
            QStringLiteral("collector-1"), QStringLiteral("Studio"), true, config));
    }

    // Loads the catalog and downloads the clip's second half.
    void expectCatalogAndRange(const Client& client) const
    {
        const phonesim::SimulatedClip clip = phone->clips().first();
        EXPECT_EQ(await(client->fetchCatalog()), phone->builtCatalog());
        const QUrl fileURL = TransferProtocol::resolvedClipURL(
            QStringLiteral("/orvo/v1/files/") + clip.clipId, clip.clipId, client->catalogURL(), false);
        const qint64 start = 1024 * 1024 - 7;
        const qint64 end = clip.sizeBytes - 1;
        QByteArray expected(end - start + 1, Qt::Uninitialized);
        phonesim::fillGeneratedBytes(clip.seed, start, expected.data(), expected.size());
        EXPECT_EQ(await(client->fetchRange(fileURL, start, end, clip.sizeBytes, clip.sha256)), expected);
    }

    ConnectTarget phoneIPv4() const { return ConnectTarget{network.phoneAddress().toLatin1(), 0}; }

    MdnsTestNetwork network{MdnsTestNetwork::Topology::linkedToPhone};
    std::optional<sim::NetworkNamespacePair::Entered> inDesktop;
    const QString host = MdnsTestNetwork::phoneHostName();
    const std::shared_ptr<ResolvedAddressBook> addresses = std::make_shared<ResolvedAddressBook>();
    std::unique_ptr<phonesim::PhoneSimulator> phone;
    std::unique_ptr<LANDiscovery> discovery;
};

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

class PairingByDiscovery : public PhoneOnALink, public ::testing::WithParamInterface<Case> { };

} // namespace

TEST_P(PairingByDiscovery, PairsLoadsTheCatalogAndDownloadsARangeAtTheResolvedAddress)
{
    const Case& c = GetParam();
    startPhone(c.listensOnIPv6 ? QStringLiteral("::") : network.phoneAddress(), c.announced);
    if (HasFatalFailure())
        return;
    const int desktopInterface = int(::if_nametoindex(network.desktopLink().toLatin1().constData()));
    ASSERT_TRUE(connectsTo([&](const ConnectTarget& target) {
        if (!c.listensOnIPv6)
            return target == phoneIPv4();
        return target.address.startsWith("[fe80:") && target.scopeId == desktopInterface;
    }));
    expectTheDeviceAsAdvertised();

    const Client client = pair();
    EXPECT_EQ(client->catalogURL(), discovery->devices().front().catalogURL);
    expectCatalogAndRange(client);
    await(client->end());
    EXPECT_EQ(phone->activeSessionCount(), 0);
    EXPECT_EQ(phone->requests().size(), 4) << "pair, catalog, range, end";
}

INSTANTIATE_TEST_SUITE_P(Addresses, PairingByDiscovery,
    ::testing::Values(Case{"IPv4", Families::ipv4, false}, Case{"IPv6LinkLocal", Families::ipv6, true},
        Case{"IPv4BeforeIPv6", Families::both, false}),
    [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

// The phone roams to another address while paired: Avahi resolves the new
// one, and the session's next requests go there.
TEST_F(PhoneOnALink, APairedPhoneThatMovesIsReachedAtItsNewAddress)
{
    startPhone(QStringLiteral("0.0.0.0"), Families::ipv4);
    if (HasFatalFailure())
        return;
    ASSERT_TRUE(connectsTo([&](const ConnectTarget& target) { return target == phoneIPv4(); }));
    const Client client = pair();
    EXPECT_EQ(await(client->fetchCatalog()), phone->builtCatalog());

    const QString moved = network.phoneAddress().section(QLatin1Char('.'), 0, 2) + QStringLiteral(".24");
    ASSERT_TRUE(network.movePhone(moved)) << network.log();
    ASSERT_TRUE(connectsTo([&](const ConnectTarget& target) { return target == ConnectTarget{moved.toLatin1(), 0}; }));
    expectTheDeviceAsAdvertised();
    expectCatalogAndRange(client);
    await(client->end());
    EXPECT_EQ(phone->activeSessionCount(), 0);
}
