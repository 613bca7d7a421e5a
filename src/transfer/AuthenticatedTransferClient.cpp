/*
 * Pairs with a camera over an HTTPS session pinned to its certificate, then fetches its catalog
 * and byte ranges of its files. Pairing yields a session ID, a bearer token and an expiry time,
 * and the client takes over the very session that carried the pairing. Later requests are built by
 * authorizedRequest, which throws before anything is sent once the session has expired or the URL
 * leaves the paired origin. Catalog and pairing replies are judged by their status here, while a
 * range streams into a sink that reports its own failure. Ending the session cancels outstanding
 * work, tells the camera if it still can, and invalidates the session.
 */
#include "transfer/AuthenticatedTransferClient.h"

#include "model/PairingRequest.h"
#include "model/PairingResponse.h"
#include "transfer/PairingRules.h"
#include "transfer/PinnedHTTPSSession.h"
#include "transfer/RangeBodySink.h"
#include "transfer/RangeReplyRules.h"
#include "transfer/TransferLog.h"
#include "transfer/TransferProtocol.h"
#include "transfer/TransferProtocolError.h"

#include <QUuid>

namespace orvo {

// Carries the pairing result into the constructor. pair() fills it by position and several
// neighbouring members are strings, so a changed order here would still compile but mix up the
// values; change both together.
struct AuthenticatedTransferClient::Fields {
    QString deviceId;
    QString deviceName;
    QString sessionId;
    QDateTime expiresAt;
    QString fingerprint;
    QUrl catalogURL;
    QString bearerToken;
    Clock clock;
};

namespace {

[[noreturn]] void fail(const char* message)
{
    throw TransferProtocolError::invalid(QString::fromUtf8(message));
}

// A reply that is no usable HTTP reply for a request that expects `status`:
// a transport failure passes on, another status is the `http` error.
void throwUnlessStatus(const HttpReply& reply, int status, const char* noReplyMessage)
{
    // The order of these tests decides which error is seen. With 200 expected, a 404 whose body
    // broke off is reported as HTTP 404, while a 200 whose body broke off passes on the transport
    // failure. A cancelled reply must carry its failure, since it is dereferenced here.
    if (reply.isCancelled() || (reply.failure && reply.status == 0))
        throw *reply.failure;
    if (reply.status == 0)
        fail(noReplyMessage);
    if (reply.status != status)
        throw TransferProtocolError::http(reply.status);
    if (reply.failure)
        throw *reply.failure; // the body broke off
    if (reply.bodyOverflowed)
        throw TransportError(TransportError::Kind::other, QStringLiteral("The camera's reply is too large."));
}

// A range kept in memory, for callers that want its bytes.
class MemoryRangeWriter final : public RangeWriter {
public:
    explicit MemoryRangeWriter(qint64 length) : m_length(length) { }
    void beginRange() override { m_bytes.reserve(m_length); }
    void append(const char* data, qint64 length) override { m_bytes.append(data, length); }
    void endRange() override { }
    void discardRange() override { m_bytes.clear(); }
    // Moves the bytes out, so it is meant to be called once, after the range has been fetched.
    QByteArray take() { return std::move(m_bytes); }

private:
    qint64 m_length;
    QByteArray m_bytes;
};

} // namespace

AuthenticatedTransferClient::AuthenticatedTransferClient(Fields fields, std::unique_ptr<PinnedHTTPSSession> session)
    : m_deviceId(std::move(fields.deviceId)), m_deviceName(std::move(fields.deviceName)),
      m_sessionId(std::move(fields.sessionId)), m_expiresAt(std::move(fields.expiresAt)),
      m_fingerprint(std::move(fields.fingerprint)), m_catalogURL(std::move(fields.catalogURL)),
      m_bearerToken(std::move(fields.bearerToken)), m_clock(std::move(fields.clock)), m_session(std::move(session))
{ }

AuthenticatedTransferClient::~AuthenticatedTransferClient() = default;

// The parameters are taken by value because the coroutine still reads the device and the
// configuration after it resumes, when a caller's temporaries could be gone.
QCoro::Task<std::shared_ptr<AuthenticatedTransferClient>> AuthenticatedTransferClient::pair(DiscoveredDevice device,
    QString pairingCode, QString collectorId, QString collectorName, bool fingerprintConfirmed,
    TransferClientConfig config)
{
    // Checked before the session exists, so a throw here means that nothing has been sent.
    const QString code = pairing::checkedPairingCode(device, pairingCode, fingerprintConfirmed);
    const QString pin = TransferProtocol::normalizedSHA256(device.certificateSHA256.value_or(QString()));
    const QUrl pairingURL = TransferProtocol::endpoint(device.catalogURL, device.pairPath);
    auto session = std::make_unique<PinnedHTTPSSession>(PinnedHTTPSDelegate(pin), config);

    PairingRequest body;
    body.schemaVersion = 1;
    body.requestId = QUuid::createUuid().toString(QUuid::WithoutBraces).toLower();
    body.collectorId = collectorId;
    body.collectorName = pairing::collectorNameToSend(collectorName);
    body.pairingCode = code;
    body.certificateSHA256 = pin;

    HttpRequest request;
    request.method = "POST";
    request.url = pairingURL;
    request.headers = {{"Content-Type", "application/json"}, {"Accept", "application/json"}};
    request.body = body.encode();
    const HttpReply reply = co_await session->send(std::move(request));
    throwUnlessStatus(reply, 200, "Pairing returned no HTTP response.");

    // The response is decoded and checked before any client is made, so a refused pairing leaves
    // no client behind and the local session is destroyed.
    const PairingResponse response = PairingResponse::decode(reply.body);
    const QDateTime expiresAt = pairing::checkedPairingResponse(response, device, pin, config.clock.wall());

    qCDebug(transferLog).noquote() << "Paired with" << device.serviceName << "at" << pairingURL.host()
                                   << "; the session expires at" << expiresAt.toString(Qt::ISODateWithMs);
    Fields fields{response.deviceId, device.serviceName, response.sessionId, expiresAt,
        TransferProtocol::normalizedSHA256(response.certificateSHA256), device.catalogURL, response.bearerToken,
        config.clock};
    co_return std::shared_ptr<AuthenticatedTransferClient>(
        new AuthenticatedTransferClient(std::move(fields), std::move(session)));
}

TransferSessionSummary AuthenticatedTransferClient::summary() const
{
    return TransferSessionSummary{m_deviceId, m_deviceName, m_sessionId, m_expiresAt, m_fingerprint};
}

bool AuthenticatedTransferClient::isExpired() const
{
    // The expiry instant itself counts as expired, just as in authorizedRequest: with an expiry of
    // 12:00:00.000, a request at 11:59:59.999 still goes out and one at 12:00:00.000 does not.
    return m_clock.wall() >= m_expiresAt;
}

HttpRequest AuthenticatedTransferClient::authorizedRequest(const QUrl& url) const
{
    if (!(m_clock.wall() < m_expiresAt))
        fail("Transfer session expired; approve pairing again.");
    // Comes before the token is attached, so that the credentials are never put on a request to
    // another origin, whatever URL the caller passes in.
    if (url.scheme().toLower() != QLatin1String("https") || !TransferProtocol::isSameOrigin(url, m_catalogURL))
        fail("Transfer request attempted to leave the paired HTTPS origin.");
    HttpRequest request;
    request.url = url;
    request.headers
        = {{"Authorization", "Bearer " + m_bearerToken.toUtf8()}, {"X-ORVO-Session-ID", m_sessionId.toUtf8()}};
    return request;
}

QCoro::Task<QByteArray> AuthenticatedTransferClient::fetchCatalog()
{
    // Keeps the client alive while the coroutine is suspended, even if the caller drops its last
    // pointer to it.
    const auto self = shared_from_this();
    HttpRequest request = authorizedRequest(m_catalogURL);
    request.headers.append(qMakePair(QByteArray("Accept"), QByteArray("application/json")));
    const HttpReply reply = co_await m_session->send(std::move(request));
    throwUnlessStatus(reply, 200, "Catalog returned no HTTP response.");
    co_return reply.body;
}

QCoro::Task<QByteArray> AuthenticatedTransferClient::fetchRange(
    QUrl url, qint64 start, qint64 end, qint64 expectedTotal, QString expectedSHA256)
{
    // The length is only reserved once the range has been checked.
    const auto buffer = std::make_shared<MemoryRangeWriter>(end - start + 1);
    // If the fetch throws, the bytes are never taken and go with the buffer; the caller gets the
    // whole range or an exception.
    QCoro::Task<> fetching = fetchRange(std::move(url), start, end, expectedTotal, std::move(expectedSHA256), buffer);
    co_await std::move(fetching);
    co_return buffer->take();
}

QCoro::Task<> AuthenticatedTransferClient::fetchRange(QUrl url, qint64 start, qint64 end, qint64 expectedTotal,
    QString expectedSHA256, std::shared_ptr<RangeWriter> writer)
{
    const auto self = shared_from_this();
    // The sink below is given the digest returned by this check, not the caller's own text.
    const QString digest = rangereply::checkedRangeRequest(start, end, expectedTotal, expectedSHA256);
    HttpRequest request = authorizedRequest(url);
    request.headers.append(
        qMakePair(QByteArray("Range"), "bytes=" + QByteArray::number(start) + '-' + QByteArray::number(end)));
    // Asks for the bytes as stored: with a compressed body, neither the length nor the digest
    // would be that of the requested range.
    request.headers.append(qMakePair(QByteArray("Accept-Encoding"), QByteArray("identity")));
    // Both ends are inclusive: start 0 and end 1023 send "bytes=0-1023" and expect 1024 bytes.
    request.expectedBodyBytes = end - start + 1;
    // 206 is the status for partial content; a plain 200 would answer with the whole file.
    request.acceptedStatus = 206;
    const auto sink = std::make_shared<RangeBodySink>(std::move(writer), url.path(), start, end, expectedTotal, digest);
    request.bodySink = sink;
    QCoro::Task<HttpReply> sending = m_session->send(std::move(request));
    co_await std::move(sending);
    // The reply is dropped, so a failure recorded by the sink surfaces only here. Without this
    // call a bad range would look like a finished one.
    sink->rethrowFailure();
}

QCoro::Task<> AuthenticatedTransferClient::end()
{
    const auto self = shared_from_this();
    std::optional<HttpRequest> request;
    try {
        request = authorizedRequest(TransferProtocol::endpoint(m_catalogURL, QStringLiteral("/orvo/v1/session/end")));
    } catch (const TransferProtocolError&) {
        // Nothing is sent (for example once the session has expired).
    }
    if (request) {
        request->method = "POST";
        request->acceptedStatus = 0; // whatever comes back is ignored
        // A range still in flight is cancelled first rather than making the
        // end of the session wait behind it.
        m_session->cancelOutstanding();
        co_await m_session->send(std::move(*request));
    }
    // Reached even when no request could be built. It has to follow the wait above, because
    // invalidating earlier would cancel the end request too.
    invalidate();
}

void AuthenticatedTransferClient::invalidate()
{
    m_session->invalidateAndCancel();
}

} // namespace orvo
