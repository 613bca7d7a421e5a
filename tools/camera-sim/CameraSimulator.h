#pragma once

#include "RecordedCameraRequest.h"
#include "SimulatedCamera.h"
#include "SimulatedCameraConfig.h"
#include "live/UniqueFd.h"

#include <QList>

#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace orvo::camerasim {

// The desktop's live-link peer for tests and manual runs: a set of simulated
// cameras, each on its own address, sending status datagrams (unicast or to
// the group), answering identity probes, Transfer Mode commands and, through
// a handler, preview requests. One I/O thread serves every camera's sockets;
// every request received is recorded.
class CameraSimulator {
public:
    CameraSimulator();
    ~CameraSimulator();
    CameraSimulator(const CameraSimulator&) = delete;
    CameraSimulator& operator=(const CameraSimulator&) = delete;

    // Binds the camera's sockets; throws std::runtime_error when it cannot.
    SimulatedCamera& addCamera(SimulatedCameraConfig config);
    QList<SimulatedCamera*> cameras() const;

    // Every camera sends a status datagram at this interval until stopped.
    void startSending(std::chrono::nanoseconds interval);
    void stopSending();

    QList<RecordedCameraRequest> requests() const;
    void clearRequests();

private:
    friend class SimulatedCamera;

    struct Connection {
        UniqueFd fd;
        SimulatedCamera* camera = nullptr;
        QString peer;
        quint16 peerPort = 0;
        std::chrono::steady_clock::time_point deadline;
    };

    void run();
    void wake();
    void record(RecordedCameraRequest request);
    // Keeps a TCP connection open until its peer closes it.
    void hold(UniqueFd connection);
    void drainDatagrams(SimulatedCamera& camera);
    void acceptConnections(SimulatedCamera& camera);
    void readRequestByte(Connection& connection);

    UniqueFd m_wake; // eventfd
    std::atomic<bool> m_stopping = false;

    mutable std::mutex m_mutex;
    std::vector<std::unique_ptr<SimulatedCamera>> m_cameras;
    QList<RecordedCameraRequest> m_requests;
    std::vector<UniqueFd> m_held;
    std::chrono::nanoseconds m_sendInterval{0};

    // I/O thread only
    std::vector<Connection> m_connections;
    std::chrono::steady_clock::time_point m_nextSend;

    std::thread m_thread; // last: starts after everything above exists
};

} // namespace orvo::camerasim
