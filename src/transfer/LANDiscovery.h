#pragma once

#include "model/DiscoveredDevice.h"
#include "transfer/DnsSdBackend.h"
#include "transfer/ResolvedAddressBook.h"

#include <QList>
#include <QObject>
#include <QString>

#include <chrono>
#include <map>
#include <memory>
#include <set>
#include <utility>

class QTimer;

namespace orvo {

// Finds the phones that offer their media catalog on the local network by
// browsing "_orvo-transfer._tcp." and "_orvo._tcp." in "local.", resolves
// each service and publishes it as a DiscoveredDevice, sorted by service
// name. Failures are silent. Lives on the main thread; browsing starts in the
// constructor.
class LANDiscovery : public QObject {
    Q_OBJECT

public:
    static constexpr std::chrono::milliseconds defaultResolveTimeout{5000};

    // Browses through Avahi.
    explicit LANDiscovery(QObject* parent = nullptr);
    // Each resolution also tells `addresses` where the device's host is, so
    // that sessions connect to the resolved address. Entries stay when their
    // service goes: a session under way keeps its way to the phone.
    explicit LANDiscovery(std::unique_ptr<DnsSdBackend> backend,
        std::chrono::milliseconds resolveTimeout = defaultResolveTimeout,
        std::shared_ptr<ResolvedAddressBook> addresses = ResolvedAddressBook::shared(), QObject* parent = nullptr);
    // Stops both browsers and every resolution.
    ~LANDiscovery() override;

    LANDiscovery(const LANDiscovery&) = delete;
    LANDiscovery& operator=(const LANDiscovery&) = delete;

    // Resolved services in service-name order.
    const QList<DiscoveredDevice>& devices() const { return m_devices; }
    // Browsing has been started and not stopped.
    bool isSearching() const { return m_isSearching; }

    void start();
    // Stops both browsers; devices and the services being resolved are kept.
    void stop();
    // Stops browsing, forgets every device and service, and browses again.
    void restart();

signals:
    // Emitted after the change.
    void devicesChanged();
    void isSearchingChanged();

private:
    // (interface, protocol) of one report of a service.
    using Sighting = std::pair<int, int>;

    struct Service {
        // Where the browsers currently see the service; it is gone when the
        // last of them is removed.
        std::set<Sighting> sightings;
        std::unique_ptr<DnsSdOperation> resolution;
        std::unique_ptr<QTimer> resolveTimer;
    };

    void browseEvent(DnsSdBackend::BrowseEvent event, const DnsSdService& service);
    void serviceFound(const DnsSdService& service);
    void serviceRemoved(const DnsSdService& service);
    void serviceResolved(const QString& name, const QString& type, const DnsSdResolution& resolution);
    void stopBrowsers();
    void removeDevices(QList<DiscoveredDevice>& devices, const QString& name, const QString& type) const;
    void setDevices(QList<DiscoveredDevice> devices);
    void setSearching(bool searching);

    std::unique_ptr<DnsSdBackend> m_backend;
    std::chrono::milliseconds m_resolveTimeout;
    std::shared_ptr<ResolvedAddressBook> m_addresses;
    QList<DiscoveredDevice> m_devices;
    bool m_isSearching = false;
    std::unique_ptr<DnsSdOperation> m_transferBrowser;
    std::unique_ptr<DnsSdOperation> m_legacyBrowser;
    // Every service found and not yet removed, by service key.
    std::map<QString, Service> m_services;
};

} // namespace orvo
