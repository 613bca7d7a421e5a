#include "live/LiveDiscoveryEngine.h"

namespace orvo {

void LiveDiscoveryEngine::beginActiveScan(bool force)
{
    // The periodic scan costs nothing while a camera is heard.
    if (!force && isAnyCameraOnline())
        return;
}

void LiveDiscoveryEngine::stopProbes()
{
    m_queuedProbeHosts.clear();
}

} // namespace orvo
