/*
 * Drives LANDiscovery against a fake DNS-SD backend: a test reports sightings, resolutions and
 * removals through the fake, then reads back the device list, the recorded browses and resolves,
 * and the shared address book. The fixture hands the backend over to the discovery object and
 * keeps a plain pointer to it, so the pointer must not be used once that object is gone. It also
 * notes the listed names at each devicesChanged signal, which shows both how often the signal came
 * and what a listener saw at that moment. A second fixture cuts the resolve time-out to one
 * millisecond, and only its tests wait for time to pass.
 */
#include "transfer/LANDiscovery.h"

#include "support/EventLoop.h"
#include "support/FakeDnsSdBackend.h"

#include <QStringList>

#include <gtest/gtest.h>

using namespace orvo;
using namespace std::chrono_literals;
using orvo::test::FakeDnsSdBackend;
using orvo::test::waitUntil;

namespace {

const QString kTransfer = QStringLiteral("_orvo-transfer._tcp.");
const QString kLegacy = QStringLiteral("_orvo._tcp.");
const QString kLocal = QStringLiteral("local.");

// IPv4 and IPv6 as Avahi numbers them.
constexpr int kIPv4 = 0;
constexpr int kIPv6 = 1;

// The defaults describe one sighting: interface 2, IPv4, domain "local.". Changing only the
// interface or protocol gives another sighting of the same service, while another type gives
// another service.
DnsSdService service(const QString& name, const QString& type = kTransfer, int interfaceIndex = 2, int protocol = kIPv4,
    const QString& domain = kLocal)
{
    return DnsSdService{name, type, domain, interfaceIndex, protocol};
}

// The defaults make a usable resolution. The host ends in a dot, as a full DNS name does, but
// catalog URLs and address book lookups are expected to have "phone.local" without it.
DnsSdResolution resolution(
    const QList<QByteArray>& txt = {}, int port = 8443, const QString& host = QStringLiteral("phone.local."))
{
    DnsSdResolution r;
    r.hostName = host;
    r.port = port;
    r.txtRecord = txt;
    return r;
}

class LANDiscoveryTest : public ::testing::Test {
protected:
    explicit LANDiscoveryTest(std::chrono::milliseconds resolveTimeout = LANDiscovery::defaultResolveTimeout)
    {
        auto backend = std::make_unique<FakeDnsSdBackend>();
        // Taken before the move, which leaves the local unique_ptr empty.
        fake = backend.get();
        discovery = std::make_unique<LANDiscovery>(std::move(backend), resolveTimeout, addresses);
        // Connected after construction, so signals from the constructor are not recorded. Each
        // signal adds one entry, and an empty list adds an empty string, so the size of published
        // is the number of signals.
        QObject::connect(discovery.get(), &LANDiscovery::devicesChanged, [this] { published.append(names()); });
    }

    // Service names and types as listed, "name (legacy)" for the older type.
    QString names() const
    {
        QStringList list;
        for (const DiscoveredDevice& d : discovery->devices())
            list.append(d.serviceType == kLegacy ? d.serviceName + QStringLiteral(" (legacy)") : d.serviceName);
        return list.join(QStringLiteral(", "));
    }

    // Finds and resolves a service in one go.
    void appear(const QString& name, const QString& type = kTransfer, const QList<QByteArray>& txt = {})
    {
        // The sighting has to come first, because it starts the resolve that the next line
        // answers. The resolve is left running afterwards.
        fake->found(service(name, type));
        fake->resolved(name, type, resolution(txt));
    }

    FakeDnsSdBackend* fake = nullptr;
    // Shared with the discovery object, so a test can look up an address even after its device has
    // left the list.
    const std::shared_ptr<ResolvedAddressBook> addresses = std::make_shared<ResolvedAddressBook>();
    std::unique_ptr<LANDiscovery> discovery;
    // What each devicesChanged signal saw.
    QStringList published;
};

class LANDiscoveryTimeoutTest : public LANDiscoveryTest {
protected:
    LANDiscoveryTimeoutTest() : LANDiscoveryTest(1ms) { }
};

} // namespace

TEST_F(LANDiscoveryTest, ConstructionBrowsesBothTypesInLocal)
{
    EXPECT_TRUE(discovery->isSearching());
    EXPECT_TRUE(discovery->devices().isEmpty());
    // A fatal check, because the lines below index into the list.
    ASSERT_EQ(fake->browses().size(), 2u);
    EXPECT_EQ(fake->browses()[0]->type, kTransfer);
    EXPECT_EQ(fake->browses()[1]->type, kLegacy);
    EXPECT_EQ(fake->browses()[0]->domain, kLocal);
    EXPECT_EQ(fake->browses()[1]->domain, kLocal);

    discovery->start(); // already searching
    EXPECT_EQ(fake->browses().size(), 2u);
    EXPECT_EQ(LANDiscovery::defaultResolveTimeout, 5s);
}

TEST_F(LANDiscoveryTest, FoundServiceIsResolvedAndPublished)
{
    fake->found(service(QStringLiteral("Phone")));
    EXPECT_EQ(fake->resolveCount(QStringLiteral("Phone"), kTransfer), 1);
    EXPECT_TRUE(discovery->devices().isEmpty());
    // The resolve carries the service exactly as it was found, including interface, protocol and
    // domain.
    ASSERT_EQ(fake->resolves().back()->service, service(QStringLiteral("Phone")));

    fake->resolved(QStringLiteral("Phone"), kTransfer, resolution({"sessionId=s", "fp=abc"}));
    ASSERT_EQ(discovery->devices().size(), 1);
    const DiscoveredDevice& device = discovery->devices().front();
    EXPECT_EQ(device.serviceName, QStringLiteral("Phone"));
    EXPECT_EQ(device.serviceType, kTransfer);
    EXPECT_EQ(device.catalogURL.toString(), QStringLiteral("https://phone.local:8443/orvo/v1/catalog"));
    EXPECT_EQ(device.sessionId, QStringLiteral("s"));
    // The signal came after the change.
    EXPECT_EQ(published, QStringList{QStringLiteral("Phone")});
    // More resolutions may follow until the time-out.
    EXPECT_TRUE(fake->isResolving(QStringLiteral("Phone"), kTransfer));
}

TEST_F(LANDiscoveryTest, OneServiceSeenOnSeveralInterfacesIsFoundOnceAndRemovedWithItsLastSighting)
{
    const QString name = QStringLiteral("Phone");
    fake->found(service(name, kTransfer, 2, kIPv4));
    fake->found(service(name, kTransfer, 3, kIPv4));
    fake->found(service(name, kTransfer, 2, kIPv6));
    EXPECT_EQ(fake->resolveCount(name, kTransfer), 1);
    fake->resolved(name, kTransfer, resolution());
    ASSERT_EQ(discovery->devices().size(), 1);

    fake->removed(service(name, kTransfer, 2, kIPv4));
    // Sightings have to be told apart, not just counted. Three were found, and this is the second
    // of three removals before the check; a bare counter would reach 0 at the next line and drop a
    // device still seen over IPv6.
    fake->removed(service(name, kTransfer, 9, kIPv4)); // never seen there
    fake->removed(service(name, kTransfer, 3, kIPv4));
    EXPECT_EQ(names(), name);
    EXPECT_TRUE(fake->isResolving(name, kTransfer));

    fake->removed(service(name, kTransfer, 2, kIPv6));
    EXPECT_TRUE(discovery->devices().isEmpty());
    EXPECT_FALSE(fake->isResolving(name, kTransfer)); // dropped with the service

    // Seen again: found again and resolved afresh.
    fake->found(service(name, kTransfer, 3, kIPv6));
    EXPECT_EQ(fake->resolveCount(name, kTransfer), 2);
    EXPECT_TRUE(fake->isResolving(name, kTransfer));
}

TEST_F(LANDiscoveryTest, EachResolutionTellsWhereTheHostIsWithoutChangingTheDevice)
{
    const QString name = QStringLiteral("Phone");
    // Looks the host up by name and port, as a connection would, and gives nullopt when no address
    // is known.
    const auto find = [&] { return addresses->find(QStringLiteral("phone.local"), 8443); };
    fake->found(service(name));
    DnsSdResolution first = resolution({"fp=abc"});
    first.addresses = {DnsSdAddress{QStringLiteral("fe80::5"), 3}, DnsSdAddress{QStringLiteral("192.168.1.20"), 3}};
    fake->resolved(name, kTransfer, first);
    ASSERT_EQ(discovery->devices().size(), 1);
    EXPECT_EQ(discovery->devices().front().catalogURL.host(), QStringLiteral("phone.local"));
    // The IPv4 address wins although the link-local IPv6 one was listed first. It needs no
    // interface, hence the 0, even though it was reported on interface 3.
    EXPECT_EQ(find(), (ConnectTarget{"192.168.1.20", 0}));

    // The phone moved: the device stays as it was, connections go to the new
    // address.
    DnsSdResolution moved = first;
    moved.addresses = {DnsSdAddress{QStringLiteral("fe80::6"), 4}};
    fake->resolved(name, kTransfer, moved);
    // Still the single entry from the first resolution: new addresses alone do not announce a
    // change.
    EXPECT_EQ(published, QStringList{name});
    // With only a link-local address left, the target has it in brackets and carries interface 4,
    // without which such an address is ambiguous.
    EXPECT_EQ(find(), (ConnectTarget{"[fe80::6]", 4}));

    // No address: connections go by name again.
    fake->resolved(name, kTransfer, resolution({"fp=abc"}));
    EXPECT_EQ(find(), std::nullopt);

    // A service that goes keeps its last address for sessions under way.
    fake->resolved(name, kTransfer, first);
    fake->removed(service(name));
    EXPECT_TRUE(discovery->devices().isEmpty());
    EXPECT_EQ(find(), (ConnectTarget{"192.168.1.20", 0}));
}

TEST_F(LANDiscoveryTest, SameNameUnderBothTypesIsTwoServices)
{
    const QString name = QStringLiteral("Cam");
    appear(name, kTransfer);
    appear(name, kLegacy);
    EXPECT_EQ(names(), QStringLiteral("Cam, Cam (legacy)"));

    // A new resolution moves the device behind the other one of equal name.
    fake->resolved(name, kTransfer, resolution({"sessionId=2"}));
    EXPECT_EQ(names(), QStringLiteral("Cam (legacy), Cam"));
    EXPECT_EQ(discovery->devices().back().sessionId, QStringLiteral("2"));

    fake->removed(service(name, kLegacy));
    EXPECT_EQ(names(), QStringLiteral("Cam"));
}

TEST_F(LANDiscoveryTest, DevicesAreSortedStablyByLocalizedCaseInsensitiveName)
{
    appear(QStringLiteral("beta"));
    appear(QStringLiteral("Alpha"));
    appear(QStringLiteral("alpha"));
    appear(QStringLiteral("Älpha"), kLegacy);
    appear(QStringLiteral("camera 10"));
    appear(QStringLiteral("Camera 9"));
    // "Alpha" and "alpha" compare equal and keep their order of arrival. "Älpha" sorts among the
    // a's, not after z as its code point would put it. Digits compare as characters, so "camera
    // 10" precedes "Camera 9" because 1 is less than 9.
    EXPECT_EQ(names(), QStringLiteral("Alpha, alpha, Älpha (legacy), beta, camera 10, Camera 9"));
    // One signal for each of the six resolutions, and none for the sightings before them.
    EXPECT_EQ(published.size(), 6);

    // Removal keeps the order of the rest.
    fake->removed(service(QStringLiteral("alpha")));
    EXPECT_EQ(names(), QStringLiteral("Alpha, Älpha (legacy), beta, camera 10, Camera 9"));
}

TEST_F(LANDiscoveryTest, RemovalOfAnUnknownServiceStillDropsDevicesOfThatNameAndType)
{
    appear(QStringLiteral("Phone"), kTransfer);
    appear(QStringLiteral("Phone"), kLegacy);
    // The domain differs from that of the sighting, so this service was never found. Devices are
    // matched by name and type alone, so the transfer one goes and the legacy one stays.
    fake->removed(service(QStringLiteral("Phone"), kTransfer, 2, kIPv4, QStringLiteral("example.")));
    EXPECT_EQ(names(), QStringLiteral("Phone (legacy)"));

    const int announced = published.size();
    fake->removed(service(QStringLiteral("Nobody"), kTransfer));
    EXPECT_EQ(published.size(), announced); // nothing changed, nothing announced
}

TEST_F(LANDiscoveryTest, UnusableResolutionsAreDroppedSilently)
{
    fake->found(service(QStringLiteral("NoHost")));
    DnsSdResolution noHost = resolution();
    noHost.hostName.reset();
    fake->resolved(QStringLiteral("NoHost"), kTransfer, noHost);
    fake->found(service(QStringLiteral("NoPort")));
    fake->resolved(QStringLiteral("NoPort"), kTransfer, resolution({}, 0));
    fake->found(service(QStringLiteral("BadScheme")));
    // A space is not allowed in a URL scheme, so no valid catalog URL can be built from this.
    fake->resolved(QStringLiteral("BadScheme"), kTransfer, resolution({"scheme=no scheme"}));
    EXPECT_TRUE(discovery->devices().isEmpty());
    EXPECT_TRUE(published.isEmpty());

    // A later unusable resolution leaves the device of an earlier good one.
    appear(QStringLiteral("Phone"), kTransfer, {"sessionId=1"});
    fake->resolved(QStringLiteral("Phone"), kTransfer, resolution({}, 0));
    ASSERT_EQ(discovery->devices().size(), 1);
    EXPECT_EQ(discovery->devices().front().sessionId, QStringLiteral("1"));
}

TEST_F(LANDiscoveryTest, FailedResolutionKeepsTheServiceWithoutADevice)
{
    const QString name = QStringLiteral("Phone");
    // Two sightings are made in this test, on interfaces 2 and 3, and both must be removed before
    // the service counts as gone.
    fake->found(service(name, kTransfer, 2));
    fake->resolveFailed(name, kTransfer);
    EXPECT_FALSE(fake->isResolving(name, kTransfer));
    EXPECT_TRUE(discovery->devices().isEmpty());

    // Still known: another sighting is not a new service ...
    fake->found(service(name, kTransfer, 3));
    EXPECT_EQ(fake->resolveCount(name, kTransfer), 1);
    // ... but once it is gone and found again, it is resolved again.
    fake->removed(service(name, kTransfer, 2));
    fake->removed(service(name, kTransfer, 3));
    fake->found(service(name, kTransfer, 2));
    EXPECT_EQ(fake->resolveCount(name, kTransfer), 2);
    fake->resolved(name, kTransfer, resolution());
    EXPECT_EQ(names(), name);
}

TEST_F(LANDiscoveryTimeoutTest, ResolutionStopsAtTheTimeOut)
{
    const QString name = QStringLiteral("Slow");
    fake->found(service(name));
    // Checked before the wait, so that the wait sees a running resolve end and cannot pass on one
    // that never began.
    ASSERT_TRUE(fake->isResolving(name, kTransfer));
    ASSERT_TRUE(waitUntil([&] { return !fake->isResolving(name, kTransfer); }));
    EXPECT_TRUE(discovery->devices().isEmpty());

    // The service stays known, so another sighting does not resolve it again.
    fake->found(service(name, kTransfer, 5));
    EXPECT_EQ(fake->resolveCount(name, kTransfer), 1);
}

TEST_F(LANDiscoveryTimeoutTest, TimeOutKeepsWhatResolvedBeforeIt)
{
    appear(QStringLiteral("Quick"));
    // The resolve outlives its first answer, so the time-out still ends it here, but the device it
    // produced must stay.
    ASSERT_TRUE(waitUntil([&] { return !fake->isResolving(QStringLiteral("Quick"), kTransfer); }));
    EXPECT_EQ(names(), QStringLiteral("Quick"));
}

TEST_F(LANDiscoveryTest, RestartForgetsEverythingAndBrowsesAgain)
{
    appear(QStringLiteral("Phone"));
    appear(QStringLiteral("Cam"), kLegacy);
    // Found but never answered, so one resolve is still without a result when the restart comes.
    fake->found(service(QStringLiteral("Pending")));
    // A copy, because the restart adds its browses to the fake's own list and only the first two
    // are meant here.
    const auto oldBrowses = fake->browses();
    published.clear();

    discovery->restart();
    EXPECT_TRUE(discovery->devices().isEmpty());
    // One empty string means exactly one signal, seen with an empty list.
    EXPECT_EQ(published, QStringList{QString()}); // emptied at once
    EXPECT_TRUE(discovery->isSearching());
    for (const auto& browse : oldBrowses)
        EXPECT_FALSE(browse->running);
    EXPECT_FALSE(fake->isResolving(QStringLiteral("Pending"), kTransfer));
    // The two stopped browses stay on record, so the new pair sits at indexes 2 and 3.
    ASSERT_EQ(fake->browses().size(), 4u);
    EXPECT_EQ(fake->runningBrowseCount(), 2);
    EXPECT_EQ(fake->browses()[2]->type, kTransfer);
    EXPECT_EQ(fake->browses()[3]->type, kLegacy);

    // The same sighting is a new service for the new browsers.
    appear(QStringLiteral("Phone"));
    EXPECT_EQ(fake->resolveCount(QStringLiteral("Phone"), kTransfer), 2);
    EXPECT_EQ(names(), QStringLiteral("Phone"));
}

TEST_F(LANDiscoveryTest, StopKeepsDevicesAndAFreshStartFindsServicesAgain)
{
    appear(QStringLiteral("Phone"));
    bool searchingChanged = false;
    QObject::connect(discovery.get(), &LANDiscovery::isSearchingChanged, [&] { searchingChanged = true; });

    discovery->stop();
    EXPECT_TRUE(searchingChanged);
    EXPECT_FALSE(discovery->isSearching());
    EXPECT_EQ(fake->runningBrowseCount(), 0);
    EXPECT_EQ(names(), QStringLiteral("Phone"));
    // Stopping ends the browses only; a resolve already under way goes on.
    EXPECT_TRUE(fake->isResolving(QStringLiteral("Phone"), kTransfer)); // kept, not stopped

    discovery->start();
    EXPECT_TRUE(discovery->isSearching());
    EXPECT_EQ(fake->runningBrowseCount(), 2);
    fake->found(service(QStringLiteral("Phone")));
    // The device is still listed, yet the sighting counts as new after a fresh start. A second
    // resolve begins and takes the place of the first, which is at the front of the record.
    EXPECT_EQ(fake->resolveCount(QStringLiteral("Phone"), kTransfer), 2);
    EXPECT_FALSE(fake->resolves().front()->running); // replaced
}

TEST_F(LANDiscoveryTest, DestructionStopsEveryOperation)
{
    appear(QStringLiteral("Phone"));
    fake->found(service(QStringLiteral("Other")));
    // Both lists are copied before the reset, because the backend was given to the discovery
    // object and cannot be asked afterwards.
    const auto browses = fake->browses();
    const auto resolves = fake->resolves();
    discovery.reset();
    for (const auto& browse : browses)
        EXPECT_FALSE(browse->running);
    for (const auto& resolve : resolves)
        EXPECT_FALSE(resolve->running);
}

TEST_F(LANDiscoveryTest, ListenerMayRestartFromTheChangeSignal)
{
    bool restarted = false;
    QObject::connect(discovery.get(), &LANDiscovery::devicesChanged, [&] {
        // restart() empties the list and so signals again from inside this handler. The nested
        // call sees no devices and the flag already set, which ends the recursion.
        if (!restarted && !discovery->devices().isEmpty()) {
            restarted = true;
            discovery->restart();
        }
    });
    appear(QStringLiteral("Phone"));
    EXPECT_TRUE(restarted);
    // The restart ran in the middle of handling the resolution, and the phone must not be put back
    // once the signal returns. The new browsers have found nothing yet.
    EXPECT_TRUE(discovery->devices().isEmpty());
    EXPECT_EQ(fake->runningBrowseCount(), 2);
}
