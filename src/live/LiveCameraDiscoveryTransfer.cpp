#include "live/LiveCameraDiscovery.h"

namespace orvo {

QString LiveCameraDiscovery::requestTransferMode(
    const LiveCamera& camera, const QString& collectorID, const QString& collectorName)
{
    Q_UNUSED(camera);
    Q_UNUSED(collectorID);
    Q_UNUSED(collectorName);
    return {};
}

} // namespace orvo
