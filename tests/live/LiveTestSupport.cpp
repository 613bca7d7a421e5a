/*
 * Collects the log lines of one category in memory and builds listener and camera configurations
 * that meet on loopback. The Qt message handler is a plain function, so it finds its capture
 * through a file-wide pointer, which allows one capture at a time. A test starts the listener,
 * waits until it listens, and then asks for a camera configuration, because that reads the port
 * the listener was given.
 */
#include "LiveTestSupport.h"

#include "support/EventLoop.h"

#include <QLoggingCategory>

namespace orvo::test {

namespace {
LiveLogCapture* activeCapture = nullptr;
} // namespace

LiveLogCapture::LiveLogCapture()
{
    // Set before the handler is installed, since handle() drops messages while no capture is set.
    activeCapture = this;
    m_previous = qInstallMessageHandler(&LiveLogCapture::handle);
    QLoggingCategory::setFilterRules(QStringLiteral("orvo.live.debug=true"));
}

LiveLogCapture::~LiveLogCapture()
{
    QLoggingCategory::setFilterRules(QString());
    qInstallMessageHandler(m_previous);
    activeCapture = nullptr;
}

void LiveLogCapture::handle(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    LiveLogCapture* capture = activeCapture;
    if (capture && context.category && qstrcmp(context.category, "orvo.live") == 0) {
        const std::lock_guard lock(capture->m_mutex);
        capture->m_lines.append(message);
        // Not passed on, so captured lines do not reach the previous handler.
        return;
    }
    if (capture && capture->m_previous)
        capture->m_previous(type, context, message);
}

QStringList LiveLogCapture::lines() const
{
    const std::lock_guard lock(m_mutex);
    return m_lines;
}

qsizetype LiveLogCapture::count(const QStringList& parts) const
{
    const std::lock_guard lock(m_mutex);
    // With empty parts, all_of is true for every line, so the result is the total.
    return std::count_if(m_lines.cbegin(), m_lines.cend(), [&](const QString& line) {
        return std::all_of(parts.cbegin(), parts.cend(), [&](const QString& part) { return line.contains(part); });
    });
}

LiveLinkConfig loopbackConfig(const ManualClock& clock, std::chrono::milliseconds livenessInterval)
{
    LiveLinkConfig config = LiveLinkConfig::production();
    // Port 0 lets the system choose a free port, so tests running side by side do not collide.
    config.udpPort = 0;
    config.allowLoopbackSenders = true;
    config.clock = clock.clock();
    config.livenessInterval = livenessInterval;
    config.interfaceAddresses = [] { return QList<InterfaceAddress>(); };
    config.probeTargets = [](const QList<IPv4Link>&) { return QStringList(); };
    return config;
}

bool waitForListening(const LiveCameraDiscovery& discovery)
{
    // An error message also ends the wait, so a failed start returns false without using up the
    // time-out.
    return waitUntil([&] { return discovery.isListening() || discovery.errorMessage(); }) && discovery.isListening();
}

camerasim::SimulatedCameraConfig cameraFor(
    const LiveCameraDiscovery& discovery, const QString& address, const QString& id, const QString& name)
{
    camerasim::SimulatedCameraConfig config;
    config.address = address;
    config.udpPort = discovery.boundPort();
    config.destination = QStringLiteral("127.0.0.1");
    config.tcpPort = 0;
    config.id = id;
    config.name = name;
    return config;
}

const LiveCamera* findCamera(const LiveCameraDiscovery& discovery, const QString& id)
{
    for (const LiveCamera& camera : discovery.cameras()) {
        if (camera.id == id)
            return &camera;
    }
    return nullptr;
}

} // namespace orvo::test
