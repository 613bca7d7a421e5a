/*
 * Builds a small loopback network of simulated cameras and records what a discovery publishes.
 * LoopbackCameras first reserves one TCP and one UDP port, then hands both to each camera it adds
 * on an address of its own. PublishedEvents turns the discovery's signals into one ordered text
 * log that a test can compare.
 */
#include "LiveLinkTestRig.h"

#include "RecordedCameraRequest.h"
#include "SimSockets.h"

#include <unistd.h>

#include <stdexcept>

namespace orvo::test {

QString loopbackNetwork(int test)
{
    // The second octet lies between 40 and 239: process 1234 gives 34 + 40, so test 3 gets
    // "127.74.3".
    return QStringLiteral("127.%1.%2").arg(::getpid() % 200 + 40).arg(test);
}

LiveLinkConfig probingConfig(const ManualClock& clock)
{
    LiveLinkConfig config = loopbackConfig(clock);
    config.firstScanDelay = std::chrono::hours(1);
    config.scanInterval = std::chrono::hours(1);
    // The address is in host byte order, so the top byte is the first octet.
    config.permitsProbeTarget = [](quint32 address) { return address >> 24 == 127; };
    return config;
}

LoopbackCameras::LoopbackCameras(QString network) : m_network(std::move(network))
{
    // Port 0 lets the kernel choose; the holder sockets stay open as members and keep the chosen
    // numbers taken on host 254.
    m_tcpHolder = camerasim::sockets::listeningTCP(host(254), 0, 1);
    m_tcpPort = camerasim::sockets::localPort(m_tcpHolder.get());
    m_udpHolder = camerasim::sockets::boundUDP(host(254), 0);
    m_udpPort = camerasim::sockets::localPort(m_udpHolder.get());
}

camerasim::SimulatedCamera& LoopbackCameras::add(int number, camerasim::SimulatedCameraConfig config)
{
    config.address = host(number);
    // The config's default id and name count as "not set", so a caller who passes exactly these
    // values gets them replaced as well.
    if (config.id == QLatin1String("camera-1"))
        config.id = QStringLiteral("cam-%1").arg(number);
    if (config.name == QLatin1String("Camera 1"))
        config.name = QStringLiteral("Camera %1").arg(number);
    config.tcpPort = m_tcpPort;
    config.udpPort = m_udpPort;
    return m_simulator.addCamera(std::move(config));
}

QStringList LoopbackCameras::probedCameras() const
{
    QStringList ids;
    for (const camerasim::RecordedCameraRequest& request : m_simulator.requests())
        if (request.kind == camerasim::RecordedCameraRequest::Kind::identityProbe)
            ids.append(request.cameraID);
    return ids;
}

PublishedEvents::PublishedEvents(LiveCameraDiscovery& discovery)
{
    // The handlers capture `this`, and the connections last as long as the discovery, so this
    // object must stay in place while signals can still arrive.
    QObject::connect(&discovery, &LiveCameraDiscovery::isActiveScanningChanged, &discovery, [this, &discovery] {
        if (discovery.isActiveScanning()) {
            ++scanningRises;
            log.append(QStringLiteral("scanning"));
        } else {
            ++scanningFalls;
            log.append(QStringLiteral("idle"));
        }
    });
    QObject::connect(&discovery, &LiveCameraDiscovery::camerasChanged, &discovery, [this, &discovery] {
        QStringList ids;
        for (const LiveCamera& camera : discovery.cameras())
            ids.append(camera.id);
        // lastCameras starts as "cameras " without ids, so an empty list announced first is not
        // logged either.
        const QString entry = QStringLiteral("cameras ") + ids.join(QLatin1Char(','));
        // The liveness tick announces an unchanged list every second.
        if (entry != lastCameras)
            log.append(entry);
        lastCameras = entry;
    });
    QObject::connect(&discovery, &LiveCameraDiscovery::transferModeRequestChanged, &discovery, [this, &discovery] {
        // Dereferenced without a check: a request must be present whenever this signal is emitted.
        requestStates.append(*discovery.transferModeRequest());
        log.append(QStringLiteral("request ") + discovery.transferModeRequest()->message);
    });
}

} // namespace orvo::test
