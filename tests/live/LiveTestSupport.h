#pragma once

#include "CameraSimulator.h"
#include "ManualClock.h"
#include "live/LiveCameraDiscovery.h"
#include "live/LiveLinkConfig.h"

#include <QStringList>

#include <chrono>
#include <memory>
#include <mutex>

namespace orvo::test {

// Collects the lines logged under "orvo.live" (debug included) while it
// lives; other categories go on to the previous handler.
class LiveLogCapture {
public:
    LiveLogCapture();
    ~LiveLogCapture();
    LiveLogCapture(const LiveLogCapture&) = delete;
    LiveLogCapture& operator=(const LiveLogCapture&) = delete;

    QStringList lines() const;
    // Number of lines that contain every one of `parts`.
    qsizetype count(const QStringList& parts) const;

private:
    static void handle(QtMsgType type, const QMessageLogContext& context, const QString& message);

    mutable std::mutex m_mutex;
    QStringList m_lines;
    QtMessageHandler m_previous = nullptr;
};

// A listener for loopback tests: an ephemeral port, loopback senders
// allowed, no interfaces (so no memberships and no scans), the given clock.
LiveLinkConfig loopbackConfig(
    const ManualClock& clock, std::chrono::milliseconds livenessInterval = std::chrono::hours(1));

// Counts the emissions of one signal while it lives.
class SignalCounter {
public:
    template <typename Sender, typename Signal>
    SignalCounter(const Sender* sender, Signal signal)
    {
        QObject::connect(sender, signal, &m_context, [this] { ++m_count; });
    }
    int count() const { return m_count; }

private:
    QObject m_context;
    int m_count = 0;
};

bool waitForListening(const LiveCameraDiscovery& discovery);

// A camera on `address` that talks to the listener's port on 127.0.0.1.
camerasim::SimulatedCameraConfig cameraFor(
    const LiveCameraDiscovery& discovery, const QString& address, const QString& id, const QString& name);

const LiveCamera* findCamera(const LiveCameraDiscovery& discovery, const QString& id);

} // namespace orvo::test
