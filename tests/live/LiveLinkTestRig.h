#pragma once

#include "CameraSimulator.h"
#include "LiveTestSupport.h"
#include "live/LiveCameraDiscovery.h"
#include "live/LiveLinkConfig.h"
#include "live/UniqueFd.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <chrono>
#include <memory>
#include <vector>

namespace orvo::test {

// A loopback /24 of this test process, "127.A.B": A from the process id, B
// chosen per test, so that test processes running at once never share an
// address.
QString loopbackNetwork(int test);

// A loopback discovery (loopbackConfig) that also scans: periodic scans
// only when a test asks for them, probes allowed only inside 127/8.
LiveLinkConfig probingConfig(const ManualClock& clock);

// Cameras of one test on the hosts 1 to 253 of a loopback /24, all sharing
// one TCP port (the probe port) and one UDP port (the command port), as
// phones do. The ports are taken on host 254 at construction, so they are
// known before the first camera is added.
class LoopbackCameras {
public:
    explicit LoopbackCameras(QString network);

    camerasim::CameraSimulator& simulator() { return m_simulator; }
    QString host(int number) const { return m_network + QLatin1Char('.') + QString::number(number); }

    // A camera on host(number); id "cam-<number>" and name "Camera <number>"
    // unless the config says otherwise.
    camerasim::SimulatedCamera& add(int number, camerasim::SimulatedCameraConfig config = {});

    quint16 tcpPort() const { return m_tcpPort; }
    quint16 udpPort() const { return m_udpPort; }

    // Identity probes each camera id received, in order of arrival.
    QStringList probedCameras() const;

private:
    QString m_network;
    UniqueFd m_tcpHolder;
    UniqueFd m_udpHolder;
    camerasim::CameraSimulator m_simulator;
    quint16 m_tcpPort = 0;
    quint16 m_udpPort = 0;
};

// What a discovery published, in order.
struct PublishedEvents {
    explicit PublishedEvents(LiveCameraDiscovery& discovery);

    // "scanning", "idle", "cameras <ids>" and "request <message>" entries.
    QStringList log;
    QString lastCameras = QStringLiteral("cameras ");
    QList<TransferModeRequestState> requestStates;
    int scanningRises = 0;
    int scanningFalls = 0;
};

} // namespace orvo::test
