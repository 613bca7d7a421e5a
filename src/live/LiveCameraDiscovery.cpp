/*
 * Runs the discovery engine on its own thread and keeps the state it publishes on the thread of
 * this object. Commands go to the engine as queued calls, and its results come back as queued
 * calls to the publish and list methods, so neither side locks the other's data. After list
 * changes the newest lastSeen goes back to the engine, which judges from it whether any camera is
 * online.
 */
#include "live/LiveCameraDiscovery.h"

#include "live/LiveDiscoveryEngine.h"

namespace orvo {

LiveCameraDiscovery::LiveCameraDiscovery() : LiveCameraDiscovery(LiveLinkConfig::production())
{ }

LiveCameraDiscovery::LiveCameraDiscovery(LiveLinkConfig config, QObject* parent)
    : QObject(parent), m_config(std::move(config)), m_thread(std::make_unique<QThread>())
{
    m_thread->setObjectName(QStringLiteral("orvo-live-discovery"));
    // The engine gets this object as a plain pointer, not as its QObject parent: an object with a
    // parent cannot be moved to another thread.
    m_engine = std::make_unique<LiveDiscoveryEngine>(m_config, this);
    m_engine->moveToThread(m_thread.get());
    m_thread->start();
    // Queued, so the socket and timers are created on the engine's thread, which their
    // notifications need.
    QMetaObject::invokeMethod(m_engine.get(), &LiveDiscoveryEngine::start, Qt::QueuedConnection);
}

LiveCameraDiscovery::~LiveCameraDiscovery()
{
    // The engine's socket notifier, timers and probes must end on their own
    // thread; this thread waits meanwhile, so the engine may still post to
    // this object (the posts are dropped with it).
    QMetaObject::invokeMethod(
        m_engine.get(),
        [engine = m_engine.get()] {
            engine->shutDown();
            // Quitting from inside the queued call lets the steps posted earlier run first and
            // ends the event loop only after the shutdown.
            QThread::currentThread()->quit();
        },
        Qt::QueuedConnection);
    m_thread->wait();
    // Only after the join, when no engine code can still be running.
    m_engine.reset();
}

// Runs after the start() that the constructor queued, even when called right after construction.
void LiveCameraDiscovery::rescan()
{
    QMetaObject::invokeMethod(m_engine.get(), &LiveDiscoveryEngine::rescan, Qt::QueuedConnection);
}

void LiveCameraDiscovery::stop()
{
    QMetaObject::invokeMethod(m_engine.get(), &LiveDiscoveryEngine::stop, Qt::QueuedConnection);
}

void LiveCameraDiscovery::publishListening(quint16 port)
{
    // Set before the signal, so a slot on isListeningChanged reads the new port.
    m_boundPort = port;
    if (!m_isListening) {
        m_isListening = true;
        emit isListeningChanged();
    }
    if (m_errorMessage) {
        m_errorMessage.reset();
        emit errorMessageChanged();
    }
}

// A repeated identical message emits nothing; the first one differs from the empty optional and is
// announced.
void LiveCameraDiscovery::publishSocketError(const QString& message)
{
    if (m_errorMessage != message) {
        m_errorMessage = message;
        emit errorMessageChanged();
    }
    if (m_isListening) {
        m_isListening = false;
        emit isListeningChanged();
    }
}

void LiveCameraDiscovery::publishStopped()
{
    if (m_isListening) {
        m_isListening = false;
        emit isListeningChanged();
    }
}

void LiveCameraDiscovery::ingest(const QString& sender, const QString& host, const QJsonObject& payload)
{
    // The time is read when this step runs here, not when the datagram arrived. A rejected camera
    // id changes nothing, so nothing is announced.
    if (!m_cameras.ingest(sender, host, payload, m_config.clock.wall()))
        return;
    emit camerasChanged();
    postNewestLastSeen();
}

void LiveCameraDiscovery::forgetCamera(const QString& cameraID)
{
    if (!m_cameras.remove(cameraID))
        return;
    emit camerasChanged();
    postNewestLastSeen();
}

void LiveCameraDiscovery::expireSilentCameras()
{
    const bool removed = m_cameras.removeExpired(m_config.clock.wall());
    // Announced on every tick, removal or not: the tick also ages what the
    // windows show (online, recording).
    emit camerasChanged();
    if (removed)
        postNewestLastSeen();
    ++m_livenessTick;
    emit livenessTickChanged();
}

void LiveCameraDiscovery::setActiveScanning(bool scanning)
{
    if (m_isActiveScanning == scanning)
        return;
    m_isActiveScanning = scanning;
    emit isActiveScanningChanged();
}

void LiveCameraDiscovery::setTransferModeRequest(const TransferModeRequestState& state)
{
    m_transferModeRequest = state;
    emit transferModeRequestChanged();
}

// The value is copied into the call on this thread, so the engine never touches m_cameras. Calls
// run in the order they were posted, so the latest value stands.
void LiveCameraDiscovery::postNewestLastSeen()
{
    QMetaObject::invokeMethod(
        m_engine.get(),
        [engine = m_engine.get(), newest = m_cameras.newestLastSeen()] { engine->setNewestLastSeen(newest); },
        Qt::QueuedConnection);
}

} // namespace orvo
