#pragma once

#include "live/ActiveScanner.h"
#include "live/IPv4Link.h"
#include "live/LiveCameraDiscovery.h"
#include "live/LiveCameraPacket.h"
#include "live/LiveLinkConfig.h"
#include "live/PendingTransferRequest.h"
#include "live/SnapshotOrdering.h"
#include "live/UniqueFd.h"
#include "model/LiveCamera.h"

#include <QByteArray>
#include <QDateTime>
#include <QHash>
#include <QList>
#include <QObject>
#include <QSet>
#include <QSocketNotifier>
#include <QString>
#include <QStringList>
#include <QTimer>

#include <map>
#include <memory>
#include <optional>

namespace orvo {

// The worker half of LiveCameraDiscovery. Lives on the discovery thread,
// which owns everything here: the UDP socket and its notifier, the scan and
// liveness timers, the snapshot ordering, the probes and the pending Transfer
// Mode requests. It reaches the published state only by queued hand-off to
// the discovery object, so the main thread sees its steps in order; it never
// waits for the main thread.
class LiveDiscoveryEngine : public QObject {
    Q_OBJECT

public:
    LiveDiscoveryEngine(LiveLinkConfig config, LiveCameraDiscovery* discovery);
    ~LiveDiscoveryEngine() override;

    // All of these run on the discovery thread.
    void start();
    // Closes the socket and ends timers, probes and pending expiries, without
    // publishing anything; the object can then be deleted from any thread.
    void shutDown();
    void stop();
    void rescan();
    // Posted by the main thread after each change of the camera list.
    void setNewestLastSeen(std::optional<QDateTime> newest);
    // Posted by requestTransferMode once the "sent" state is on its way:
    // sends the command to the camera and waits for its acknowledgement.
    void sendTransferModeRequest(
        const QString& requestID, const LiveCamera& camera, const QString& collectorID, const QByteArray& datagram);

private:
    // Listener
    // Socket, timers and probes; what stop() and shutDown() both end.
    void releaseNetwork();
    void openSocket();
    void closeSocket();
    void startScanTimer();
    void startLivenessTimer();
    void scanTick();
    void receive();
    void handleDatagram(const QByteArray& datagram, const QString& host);
    void report(const QString& message);
    // Re-reads the usable links; joins the group on addresses not joined yet.
    void refreshLinks();
    void joinGroupOnNewAddresses();
    // Inside the network of a usable link, or loopback where allowed.
    bool isAcceptedSender(quint32 address);
    bool isInsideLinks(quint32 address) const;
    // Whether any listed camera is online now, from the state the main
    // thread posted.
    bool isAnyCameraOnline() const;
    double orderingClockMs() const;
    // Judges a packet by its camera's ordering record; a camera dropped from
    // the ordering also loses its UDP revision and its place in the list.
    bool acceptSnapshot(const LiveCameraPacket& packet, bool allowSessionSwitch, bool allowLegacyReset);
    void postIngest(const LiveCameraPacket& packet, const QString& host);
    // Sends one datagram on the discovery socket; the bytes sent, or -1.
    qint64 sendDatagram(const QByteArray& datagram, const QString& host, quint16 port);
    // Where a camera receives Transfer Mode commands.
    quint16 cameraCommandPort() const;

    template <typename Step>
    void postToDiscovery(Step&& step);

    // Active probing (LiveDiscoveryEngineProbing.cpp)
    void beginActiveScan(bool force);
    void stopProbes();
    void handleProbeReply(const QString& host, const QByteArray& bytes, quint64 probeStartRevision);

    // Transfer Mode (LiveDiscoveryEngineTransfer.cpp). True when the datagram
    // is a Transfer Mode reply, which is then never read as a camera packet.
    bool offerTransferModeReply(const QByteArray& datagram, const QString& host);
    void expireTransferRequest(const QString& requestID);
    void publishTransferFailure(const QString& requestID, const LiveCamera& camera, const QString& message);
    // Forgets every pending request and its expiry.
    void stopTransferRequests();

    LiveLinkConfig m_config;
    LiveCameraDiscovery* m_discovery; // outlives this object

    UniqueFd m_socket;
    quint16 m_boundPort = 0;
    std::unique_ptr<QSocketNotifier> m_notifier;
    QByteArray m_receiveBuffer; // one byte more than the largest datagram
    std::unique_ptr<QTimer> m_scanTimer;
    std::unique_ptr<QTimer> m_livenessTimer;

    QList<IPv4Link> m_links;
    double m_linksReadAtMs = 0;
    bool m_linksRead = false;
    QSet<QString> m_joinedAddresses;

    SnapshotOrdering m_ordering;
    quint64 m_udpRevision = 0; // camera snapshots accepted from UDP, wrapping
    QHash<QString, quint64> m_lastUDPRevision; // by canonical camera id
    std::optional<QDateTime> m_newestLastSeen;

    std::unique_ptr<ActiveScanner> m_scanner; // made on the discovery thread

    QHash<QString, PendingTransferRequest> m_pendingTransferRequests; // by request id
    std::map<QString, std::unique_ptr<QTimer>> m_transferExpiries; // by request id
};

// Used by every source file of the engine, so defined here.
template <typename Step>
void LiveDiscoveryEngine::postToDiscovery(Step&& step)
{
    QMetaObject::invokeMethod(m_discovery, std::forward<Step>(step), Qt::QueuedConnection);
}

} // namespace orvo
