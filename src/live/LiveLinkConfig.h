#pragma once

#include "live/IPv4Link.h"
#include "live/InterfaceAddress.h"
#include "model/Clock.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <chrono>
#include <functional>
#include <optional>

namespace orvo {

// Everything of the live camera link that tests replace: ports, group,
// timings, clocks and the providers of interfaces and probe targets.
// production() carries the values the phones rely on.
struct LiveLinkConfig {
    // Local UDP port of the listener. 0 binds an ephemeral port (tests run
    // many listeners at once); LiveCameraDiscovery::boundPort() reports it.
    quint16 udpPort = 45454;
    QString multicastGroup = QStringLiteral("239.255.71.42");
    // UDP port of a camera that receives Transfer Mode commands; no value:
    // the listener's own bound port, as on a phone.
    std::optional<quint16> cameraCommandPort;
    // TCP port of a camera for identity probes and previews.
    quint16 cameraTCPPort = 45455;

    std::chrono::milliseconds firstScanDelay{400};
    std::chrono::milliseconds scanInterval{15000};
    std::chrono::milliseconds livenessInterval{1000};
    std::chrono::milliseconds probeTimeout{800};
    std::chrono::milliseconds transferRequestExpiry{30000};
    int maximumConcurrentProbes = 24;

    // Datagrams and replies from 127/8 are only taken when this is set (tests
    // and the development demo); every other sender must be inside the network
    // of a usable interface.
    bool allowLoopbackSenders = false;

    // Wall clock for lastSeen, online and expiry; monotonic clock for the
    // snapshot ordering. Both are read on the main and the engine thread.
    Clock clock = Clock::system();

    // The system's interface addresses, read on the engine thread.
    std::function<QList<InterfaceAddress>()> interfaceAddresses = systemInterfaceAddresses;

    // Replaces the hosts of an active scan (tests); empty: the hosts of the
    // private networks of the usable links.
    std::function<QStringList(const QList<IPv4Link>& links)> probeTargets;

    // Addresses (host byte order) an identity probe may connect to; a host
    // refused here is passed over without a connection. Tests keep every
    // probe inside loopback or their own namespace. Empty: any.
    std::function<bool(quint32 address)> permitsProbeTarget;

    // The phones' ports, group and timings; no loopback senders.
    static LiveLinkConfig production();
};

} // namespace orvo
