#pragma once

#include "live/CameraList.h"
#include "live/LiveLinkConfig.h"
#include "live/TransferModeRequestState.h"
#include "model/LiveCamera.h"

#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QString>
#include <QThread>

#include <memory>
#include <optional>

namespace orvo {

class LiveDiscoveryEngine;

// The desktop side of the live camera link: hears the cameras' status
// datagrams (unicast and on the multicast group), keeps the ordered, fresh
// camera list, probes the local networks for cameras it does not hear and
// asks a camera to enter Transfer Mode.
//
// The object lives on the main thread and publishes its state there; every
// getter has a change signal, emitted after the change. Sockets, timers and
// the ordering state belong to an engine on a thread of its own, which hands
// its results over in order. Destruction stops the engine and joins its
// thread.
class LiveCameraDiscovery : public QObject {
    Q_OBJECT

public:
    // Production ports, group and timings; starts listening at once.
    LiveCameraDiscovery();
    explicit LiveCameraDiscovery(LiveLinkConfig config, QObject* parent = nullptr);
    ~LiveCameraDiscovery() override;

    LiveCameraDiscovery(const LiveCameraDiscovery&) = delete;
    LiveCameraDiscovery& operator=(const LiveCameraDiscovery&) = delete;

    // At most one record per camera id, sorted by name; at most 128.
    const QList<LiveCamera>& cameras() const { return m_cameras.cameras(); }
    bool isListening() const { return m_isListening; }
    // The UDP port the listener is bound to; 0 before the bind and when it
    // failed. Published with isListening.
    quint16 boundPort() const { return m_boundPort; }
    bool isActiveScanning() const { return m_isActiveScanning; }
    // Why the listener is not listening; no view shows it.
    const std::optional<QString>& errorMessage() const { return m_errorMessage; }
    const std::optional<TransferModeRequestState>& transferModeRequest() const { return m_transferModeRequest; }
    // +1 per liveness tick (about once a second), wrapping.
    quint64 livenessTick() const { return m_livenessTick; }

    const LiveLinkConfig& config() const { return m_config; }

    // Probes the local networks now, unless a scan is still running.
    void rescan();
    // Closes the socket and ends timers and probes; the list stays as it is.
    void stop();
    // Asks `camera` to enter Transfer Mode; the new request id, or an empty
    // text when the request was refused at once. The outcome shows through
    // transferModeRequest().
    QString requestTransferMode(const LiveCamera& camera, const QString& collectorID, const QString& collectorName);

signals:
    void camerasChanged();
    void isListeningChanged();
    void isActiveScanningChanged();
    void errorMessageChanged();
    void transferModeRequestChanged();
    void livenessTickChanged();

private:
    friend class LiveDiscoveryEngine;

    // Main-thread steps, reached from the engine only by queued hand-off.
    void publishListening(quint16 port);
    void publishSocketError(const QString& message);
    void publishStopped();
    void ingest(const QString& sender, const QString& host, const QJsonObject& payload);
    // The engine dropped the camera's ordering record to make room.
    void forgetCamera(const QString& cameraID);
    void expireSilentCameras();
    void setActiveScanning(bool scanning);
    void setTransferModeRequest(const TransferModeRequestState& state);
    // Tells the engine how recent the newest camera is, so that it can tell
    // "any camera online" without waiting on the main thread.
    void postNewestLastSeen();

    LiveLinkConfig m_config;
    CameraList m_cameras;
    bool m_isListening = false;
    quint16 m_boundPort = 0;
    bool m_isActiveScanning = false;
    std::optional<QString> m_errorMessage;
    std::optional<TransferModeRequestState> m_transferModeRequest;
    quint64 m_livenessTick = 0;

    std::unique_ptr<QThread> m_thread;
    std::unique_ptr<LiveDiscoveryEngine> m_engine; // lives on m_thread and is deleted there
};

} // namespace orvo
