#pragma once

#include "FaultPlan.h"
#include "RecordedRequest.h"
#include "SimulatedClip.h"
#include "TlsIdentity.h"

#include "model/DiscoveredDevice.h"

#include <QJsonObject>
#include <QList>
#include <QMap>
#include <QSet>
#include <QString>
#include <QUrl>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>

class QProcess;

namespace orvo::phonesim {

class ServerConnection;
class TlsServer;
struct ServerRequest;

struct PhoneSimulatorConfig {
    QString address = QStringLiteral("127.0.0.1"); // an address of 127.0.0.0/8 in tests
    quint16 port = 0; // 0: an ephemeral port
    QString serviceName = QStringLiteral("Simulated Phone");
    QString deviceId = QStringLiteral("6F1C2A3B-4D5E-4F60-8172-839405A6B7C8");
    QString deviceName = QStringLiteral("Simulated Phone");
    QString sessionId = QStringLiteral("sim-session-1");
    QString pairingCode = QStringLiteral("123456");
    QString catalogPath = QStringLiteral("/orvo/v1/catalog");
    QString pairPath = QStringLiteral("/orvo/v1/pair");
    std::chrono::seconds sessionLifetime{900};
    // Advertise with `avahi-publish` (needs a running avahi-daemon).
    bool advertise = false;
};

// A phone of the companion camera app as the desktop sees it on the local
// network: it serves the paired transfer protocol over pinned HTTPS from its
// own thread(s), records every request and can inject every fault the client
// must survive. The live camera link (datagrams, probes, previews) is meant
// to join it as further components with the same identity and log.
class PhoneSimulator {
public:
    explicit PhoneSimulator(PhoneSimulatorConfig config = {});
    PhoneSimulator(const PhoneSimulator&) = delete;
    PhoneSimulator& operator=(const PhoneSimulator&) = delete;
    ~PhoneSimulator();

    const PhoneSimulatorConfig& config() const { return m_config; }
    quint16 port() const;
    QUrl catalogURL() const;
    // SHA-256 of the certificate the phone advertises (its own at start).
    QString certificateSHA256() const { return m_advertisedDigest; }
    const TlsIdentity& identity() const { return m_identity; }
    // The advertisement as discovery would resolve it.
    DiscoveredDevice discoveredDevice() const;
    // TXT record entries of the advertisement ("key=value").
    QStringList txtRecord() const;

    // Media. Clips are served under "/orvo/v1/files/<clipId>".
    void addClip(const SimulatedClip& clip);
    void addClipsFromFolder(const QString& folder);
    QList<SimulatedClip> clips() const;
    // The catalog JSON built from the clips: one project, one take.
    QByteArray builtCatalog() const;

    // Faults and overrides; they apply to requests that arrive afterwards.
    void setReplyFault(Route route, const ReplyFault& fault);
    void setRangeFault(const RangeFault& fault);
    void setCatalogBody(const std::optional<QByteArray>& body);
    // Edits the pairing reply JSON before it is sent.
    void setPairingReplyEditor(std::function<void(QJsonObject&)> editor);
    // Presents another certificate to new connections (the advertised digest
    // stays); existing connections are dropped.
    void presentIdentity(const TlsIdentity& identity);
    // New connections ask the client for a certificate during the handshake
    // (and would take none); existing connections are dropped.
    void requestClientCertificates(bool request);
    void clearFaults();

    // Held replies: requests on a route whose fault says `hold` wait here.
    int heldCount() const;
    bool waitForHeld(int count, std::chrono::milliseconds timeout) const;
    void releaseHeld();

    QList<RecordedRequest> requests() const;
    bool waitForRequests(int count, std::chrono::milliseconds timeout) const;
    void clearRequests();
    int connectionsAccepted() const;
    int handshakesFailed() const;
    // Issues a bearer token as a pairing would, for tools that talk to the
    // phone without the client (the benchmark's curl run).
    QByteArray issueToken();
    // Bearer tokens issued and not ended.
    int activeSessionCount() const;
    // File body bytes written to clients so far (a client that cuts a reply
    // off shows here as the reply not being sent whole).
    qint64 fileBodyBytesSent() const { return m_fileBodyBytesSent.load(); }

private:
    void serve(ServerConnection& connection);
    bool answer(ServerConnection& connection, const ServerRequest& request);
    bool answerPairing(ServerConnection& connection, const ServerRequest& request);
    bool answerFile(
        ServerConnection& connection, const ServerRequest& request, const SimulatedClip& clip, const ReplyFault& fault);
    // A reply whose body is held in memory, with the body faults applied.
    bool writeReply(ServerConnection& connection, int status, QList<QPair<QByteArray, QByteArray>> headers,
        const QByteArray& body, const ReplyFault& fault);
    bool isAuthorized(const ServerRequest& request) const;
    RecordedRequest record(const ServerRequest& request) const;
    bool holdHere(ServerConnection& connection);
    std::optional<SimulatedClip> clipForTarget(const QByteArray& target) const;

    PhoneSimulatorConfig m_config;
    TlsIdentity m_identity;
    QString m_advertisedDigest;

    mutable std::mutex m_mutex; // guards everything below
    mutable std::condition_variable m_changed;
    QList<SimulatedClip> m_clips;
    QMap<Route, ReplyFault> m_replyFaults;
    RangeFault m_rangeFault;
    std::optional<QByteArray> m_catalogBody;
    std::function<void(QJsonObject&)> m_pairingEditor;
    QSet<QByteArray> m_tokens;
    QList<RecordedRequest> m_requests;
    int m_held = 0;
    quint64 m_releases = 0;
    std::atomic<qint64> m_fileBodyBytesSent{0};

    std::unique_ptr<TlsServer> m_server;
    std::unique_ptr<QProcess> m_publisher;
};

} // namespace orvo::phonesim
