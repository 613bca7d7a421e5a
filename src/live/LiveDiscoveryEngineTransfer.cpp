#include "live/LiveDiscoveryEngine.h"

namespace orvo {

bool LiveDiscoveryEngine::offerTransferModeReply(const QByteArray& datagram, const QString& host)
{
    Q_UNUSED(datagram);
    Q_UNUSED(host);
    return false;
}

} // namespace orvo
