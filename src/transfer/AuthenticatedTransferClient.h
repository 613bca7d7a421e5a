#pragma once

#include "model/DiscoveredDevice.h"
#include "model/TransferSessionSummary.h"
#include "transfer/TransferClientConfig.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QUrl>

#include <QCoroTask>

#include <memory>

namespace orvo {

class PinnedHTTPSSession;
class RangeWriter;
struct HttpRequest;

// One paired phone: its session identity, bearer token and expiry, and the
// pinned HTTPS session that every request travels on. Made only by pair();
// its fields never change. The asynchronous operations run their request on
// the session's worker thread and resume on the caller's thread. Failures
// are TransferProtocolError or TransportError (both transport-or-protocol
// failures).
class AuthenticatedTransferClient : public std::enable_shared_from_this<AuthenticatedTransferClient> {
public:
    static QCoro::Task<std::shared_ptr<AuthenticatedTransferClient>> pair(DiscoveredDevice device, QString pairingCode,
        QString collectorId, QString collectorName, bool fingerprintConfirmed,
        TransferClientConfig config = TransferClientConfig::production());

    AuthenticatedTransferClient(const AuthenticatedTransferClient&) = delete;
    AuthenticatedTransferClient& operator=(const AuthenticatedTransferClient&) = delete;
    ~AuthenticatedTransferClient();

    const QString& deviceId() const { return m_deviceId; }
    const QString& deviceName() const { return m_deviceName; }
    const QString& sessionId() const { return m_sessionId; }
    const QDateTime& expiresAt() const { return m_expiresAt; }
    const QString& fingerprint() const { return m_fingerprint; }
    const QUrl& catalogURL() const { return m_catalogURL; }

    TransferSessionSummary summary() const;
    bool isExpired() const;

    // The catalog reply's body, unchanged.
    QCoro::Task<QByteArray> fetchCatalog();
    // Bytes start..end (inclusive) of the file at `url`, verified against the
    // whole file's size and digest.
    QCoro::Task<QByteArray> fetchRange(
        QUrl url, qint64 start, qint64 end, qint64 expectedTotal, QString expectedSHA256);
    // The same request and checks, with the body streamed into `writer` on
    // the session's worker thread as it arrives instead of being returned.
    // When this fails, the writer holds what it held before.
    QCoro::Task<> fetchRange(QUrl url, qint64 start, qint64 end, qint64 expectedTotal, QString expectedSHA256,
        std::shared_ptr<RangeWriter> writer);
    // Tells the phone the session is over (never fails), then invalidates.
    QCoro::Task<> end();
    // Cancels any request in flight at once and refuses every later one,
    // without telling the phone.
    void invalidate();

private:
    struct Fields;
    AuthenticatedTransferClient(Fields fields, std::unique_ptr<PinnedHTTPSSession> session);

    HttpRequest authorizedRequest(const QUrl& url) const;

    QString m_deviceId;
    QString m_deviceName;
    QString m_sessionId;
    QDateTime m_expiresAt;
    QString m_fingerprint;
    QUrl m_catalogURL;
    QString m_bearerToken;
    Clock m_clock;
    std::unique_ptr<PinnedHTTPSSession> m_session;
};

} // namespace orvo
