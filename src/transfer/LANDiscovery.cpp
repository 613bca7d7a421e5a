#include "transfer/LANDiscovery.h"

#include "model/Text.h"
#include "transfer/AvahiDnsSdBackend.h"
#include "transfer/ConnectTarget.h"
#include "transfer/DiscoveryRules.h"

#include <QTimer>

namespace orvo {

LANDiscovery::LANDiscovery(QObject* parent)
    : LANDiscovery(std::make_unique<AvahiDnsSdBackend>(), defaultResolveTimeout, ResolvedAddressBook::shared(), parent)
{ }

LANDiscovery::LANDiscovery(std::unique_ptr<DnsSdBackend> backend, std::chrono::milliseconds resolveTimeout,
    std::shared_ptr<ResolvedAddressBook> addresses, QObject* parent)
    : QObject(parent), m_backend(std::move(backend)), m_resolveTimeout(resolveTimeout),
      m_addresses(std::move(addresses))
{
    start();
}

LANDiscovery::~LANDiscovery()
{
    // Operations first: they must not outlive the backend that runs them.
    stopBrowsers();
    m_services.clear();
    m_backend.reset();
}

void LANDiscovery::start()
{
    if (m_isSearching)
        return;
    setSearching(true);
    const auto onEvent
        = [this](DnsSdBackend::BrowseEvent event, const DnsSdService& service) { browseEvent(event, service); };
    m_transferBrowser = m_backend->browse(discovery::transferServiceType, discovery::browseDomain, onEvent);
    m_legacyBrowser = m_backend->browse(discovery::legacyServiceType, discovery::browseDomain, onEvent);
}

void LANDiscovery::stop()
{
    // Resolutions already under way are left running and may still add a device after the search
    // has ended.
    stopBrowsers();
    setSearching(false);
    // The stopped browsers will not report these sightings gone; a new search
    // reports the services afresh and resolves them again.
    for (auto& [key, service] : m_services)
        service.sightings.clear();
}

void LANDiscovery::restart()
{
    stopBrowsers();
    // start() returns at once while m_isSearching is set, so the flag has to be cleared before it
    // is called.
    setSearching(false);
    m_services.clear();
    setDevices({});
    start();
}

void LANDiscovery::stopBrowsers()
{
    m_transferBrowser.reset();
    m_legacyBrowser.reset();
}

void LANDiscovery::browseEvent(DnsSdBackend::BrowseEvent event, const DnsSdService& service)
{
    if (event == DnsSdBackend::BrowseEvent::found)
        serviceFound(service);
    else
        serviceRemoved(service);
}

void LANDiscovery::serviceFound(const DnsSdService& reported)
{
    // A first report creates the entry here. Later reports from other interfaces or protocols only
    // add a sighting and do not resolve again.
    Service& service = m_services[discovery::serviceKey(reported.type, reported.name, reported.domain)];
    const bool alreadySeen = !service.sightings.empty();
    service.sightings.insert({reported.interfaceIndex, reported.protocol});
    if (alreadySeen)
        return;

    // A newly found service replaces whatever was kept under its key and is
    // resolved again.
    service.resolution.reset();
    service.resolveTimer = std::make_unique<QTimer>();
    service.resolveTimer->setSingleShot(true);
    // std::map keeps its nodes in place, so this pointer stays valid while other services come and
    // go. The entry owns the timer and the resolution that use it, so erasing the entry ends both.
    Service* const entry = &service;
    connect(service.resolveTimer.get(), &QTimer::timeout, this, [entry] { entry->resolution.reset(); });

    const QString name = reported.name;
    const QString type = reported.type;
    // resolve() does not call back from inside itself, so the operation is stored and the timer
    // started before a result can arrive. A success does not stop the timer: further results are
    // taken until it fires, and then the resolution ends.
    service.resolution
        = m_backend->resolve(reported, [this, entry, name, type](const std::optional<DnsSdResolution>& result) {
              if (!result) {
                  // Silently given up; the service stays known and produces no device.
                  entry->resolveTimer->stop();
                  // The operation is destroyed inside its own callback, which DnsSdOperation
                  // allows; nothing captured is used after this.
                  entry->resolution.reset();
                  return;
              }
              serviceResolved(name, type, *result);
          });
    service.resolveTimer->start(m_resolveTimeout);
}

void LANDiscovery::serviceRemoved(const DnsSdService& reported)
{
    const auto found = m_services.find(discovery::serviceKey(reported.type, reported.name, reported.domain));
    if (found != m_services.end()) {
        // A service seen on interfaces 2 and 3 keeps its device when 2 is removed and loses it
        // when 3 goes too.
        found->second.sightings.erase({reported.interfaceIndex, reported.protocol});
        if (!found->second.sightings.empty())
            return; // still seen on another interface or protocol
        // This also ends a resolution still under way, so no late result can bring the device
        // back.
        m_services.erase(found);
    }
    QList<DiscoveredDevice> devices = m_devices;
    removeDevices(devices, reported.name, reported.type);
    setDevices(std::move(devices));
}

void LANDiscovery::serviceResolved(const QString& name, const QString& type, const DnsSdResolution& resolution)
{
    const std::optional<DiscoveredDevice> device = discovery::deviceFromResolution(name, type, resolution);
    if (!device)
        return;
    if (m_addresses)
        m_addresses->record(device->catalogURL.host(QUrl::FullyEncoded), device->catalogURL.port(),
            preferredConnectTarget(resolution.addresses));
    QList<DiscoveredDevice> devices = m_devices;
    removeDevices(devices, name, type);
    devices.append(*device);
    text::localizedStableSort(devices, [](const DiscoveredDevice& d) { return d.serviceName; });
    setDevices(std::move(devices));
}

void LANDiscovery::removeDevices(QList<DiscoveredDevice>& devices, const QString& name, const QString& type) const
{
    devices.removeIf([&](const DiscoveredDevice& device) {
        return device.serviceType == type && text::textEquals(device.serviceName, name);
    });
}

void LANDiscovery::setDevices(QList<DiscoveredDevice> devices)
{
    if (devices == m_devices)
        return;
    // Stored before the signal, so that a slot calling devices() reads the new list.
    m_devices = std::move(devices);
    emit devicesChanged();
}

void LANDiscovery::setSearching(bool searching)
{
    if (searching == m_isSearching)
        return;
    m_isSearching = searching;
    emit isSearchingChanged();
}

} // namespace orvo
