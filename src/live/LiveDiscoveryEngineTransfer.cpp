/*
 * Follows a Transfer Mode request from the send to its end. A sent request has an entry in the
 * pending table and a single-shot expiry timer, both keyed by request id. A matching reply that
 * ends the request, or the timer, removes them and posts a state to the discovery object. All of
 * this runs on the discovery thread, so the two tables need no lock.
 */
#include "live/LiveDiscoveryEngine.h"

#include "live/LiveCameraDiscovery.h"
#include "live/LiveLog.h"
#include "live/TransferModeMessages.h"
#include "live/TransferModeReply.h"
#include "live/TransferModeReplyMatch.h"

namespace orvo {

void LiveDiscoveryEngine::sendTransferModeRequest(
    const QString& requestID, const LiveCamera& camera, const QString& collectorID, const QByteArray& datagram)
{
    // Fails before anything is recorded, so there is no entry or timer to undo.
    if (!m_socket) {
        publishTransferFailure(requestID, camera, TransferModeMessages::discoveryUnavailable());
        return;
    }
    // Keeps the camera's id, name and host and the collector id as they were at sending; replies
    // are matched against these, not against a later camera list.
    m_pendingTransferRequests.insert(
        requestID, PendingTransferRequest{camera.id, camera.name, camera.host, collectorID});
    const qint64 sent = sendDatagram(datagram, camera.host, cameraCommandPort());
    // Covers both the -1 of a failed send and a short count. The entry is taken out again, so no
    // reply can match a request already reported as unreachable.
    if (sent != datagram.size()) {
        qCDebug(liveLog, "Transfer Mode command to %s not sent: %lld of %lld bytes", qPrintable(camera.host),
            static_cast<long long>(sent), static_cast<long long>(datagram.size()));
        m_pendingTransferRequests.remove(requestID);
        publishTransferFailure(requestID, camera, TransferModeMessages::unreachable(camera.name));
        return;
    }
    auto expiry = std::make_unique<QTimer>();
    expiry->setSingleShot(true);
    expiry->setTimerType(Qt::PreciseTimer);
    connect(expiry.get(), &QTimer::timeout, this, [this, requestID] { expireTransferRequest(requestID); });
    expiry->start(m_config.transferRequestExpiry);
    m_transferExpiries[requestID] = std::move(expiry);
}

void LiveDiscoveryEngine::expireTransferRequest(const QString& requestID)
{
    // Runs inside the timer's own signal: the timer goes later.
    auto timer = m_transferExpiries.extract(requestID);
    if (!timer.empty())
        timer.mapped().release()->deleteLater();
    const auto found = m_pendingTransferRequests.constFind(requestID);
    if (found == m_pendingTransferRequests.cend())
        return;
    // Copied first, because erasing the entry invalidates the iterator, and the state below still
    // needs the names.
    const PendingTransferRequest request = *found;
    m_pendingTransferRequests.erase(found);
    const TransferModeRequestState state{
        requestID, request.cameraID, request.cameraName, TransferModeMessages::expired(request.cameraName), true};
    // Only the request shown expires on screen; a newer one stays.
    postToDiscovery([discovery = m_discovery, state] {
        // Compared when the step runs on the main thread, not when it is posted, so a request made
        // in between is respected.
        if (discovery->m_transferModeRequest && discovery->m_transferModeRequest->requestID == state.requestID)
            discovery->setTransferModeRequest(state);
    });
}

void LiveDiscoveryEngine::publishTransferFailure(
    const QString& requestID, const LiveCamera& camera, const QString& message)
{
    const TransferModeRequestState state{requestID, camera.id, camera.name, message, true};
    postToDiscovery([discovery = m_discovery, state] { discovery->setTransferModeRequest(state); });
}

// Only a datagram that does not decode as a reply returns false and goes on to the camera decoder.
// Replies to unknown requests or from the wrong camera are logged and still count as consumed.
bool LiveDiscoveryEngine::offerTransferModeReply(const QByteArray& datagram, const QString& host)
{
    const std::optional<TransferModeReply> reply = decodeTransferModeResponse(datagram);
    if (!reply)
        return false;
    const QString requestID = reply->payload.value(QLatin1String("requestId")).toString();
    const auto found = m_pendingTransferRequests.find(requestID);
    if (found == m_pendingTransferRequests.end()) {
        qCDebug(liveLog, "ignored a Transfer Mode reply from %s: no such request waiting", qPrintable(host));
        return true;
    }
    const std::optional<TransferModeReplyOutcome> outcome
        = matchTransferModeReply(*found, reply->sender, host, reply->payload);
    if (!outcome) {
        qCDebug(liveLog, "ignored a Transfer Mode reply from %s: not from the asked camera for this computer",
            qPrintable(host));
        return true;
    }
    const PendingTransferRequest request = *found;
    // An outcome that does not end the request leaves the entry and its timer in place: a later
    // reply can still update it, and the expiry keeps counting from the send.
    if (outcome->endsRequest) {
        m_pendingTransferRequests.erase(found);
        m_transferExpiries.erase(requestID);
    }
    const TransferModeRequestState state{
        requestID, request.cameraID, request.cameraName, outcome->message, outcome->isFailure};
    postToDiscovery([discovery = m_discovery, state] { discovery->setTransferModeRequest(state); });
    return true;
}

// Destroying the timers cancels them, so the forgotten requests publish no expired state.
void LiveDiscoveryEngine::stopTransferRequests()
{
    m_transferExpiries.clear();
    m_pendingTransferRequests.clear();
}

} // namespace orvo
