#include "live/LiveCameraDiscovery.h"

#include "live/LiveDiscoveryEngine.h"
#include "live/TransferModeCommand.h"
#include "live/TransferModeMessages.h"

namespace orvo {

QString LiveCameraDiscovery::requestTransferMode(
    const LiveCamera& camera, const QString& collectorID, const QString& collectorName)
{
    const QString requestID = newTransferRequestID();
    const QDateTime now = m_config.clock.wall();
    std::optional<QByteArray> datagram;
    if (camera.isOnline(now)) {
        datagram = transferModeRequestData(
            collectorID, camera.id, requestID, collectorNameForRequest(collectorName), now.toMSecsSinceEpoch());
    }
    // Every state is published by a queued step, never during this call.
    const auto publish = [this](TransferModeRequestState state) {
        QMetaObject::invokeMethod(
            this, [this, state = std::move(state)] { setTransferModeRequest(state); }, Qt::QueuedConnection);
    };
    if (!datagram) {
        publish({requestID, camera.id, camera.name, TransferModeMessages::refused(), true});
        return {};
    }
    // The "sent" state is queued here before the send is queued on the
    // discovery thread, so it reaches the main thread before any later state
    // of this request.
    publish({requestID, camera.id, camera.name, TransferModeMessages::sent(camera.name), false});
    QMetaObject::invokeMethod(
        m_engine.get(),
        [engine = m_engine.get(), requestID, camera, collectorID, datagram = *datagram] {
            engine->sendTransferModeRequest(requestID, camera, collectorID, datagram);
        },
        Qt::QueuedConnection);
    return requestID;
}

} // namespace orvo
