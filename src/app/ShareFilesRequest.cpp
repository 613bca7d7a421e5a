/*
 * Asks one live camera to share its files and then restarts LAN discovery, in that order, so the
 * new search begins after the request was issued.
 */
#include "app/ShareFilesRequest.h"

#include "app/AppLogging.h"
#include "live/LiveCameraDiscovery.h"
#include "store/AppStore.h"
#include "transfer/LANDiscovery.h"

namespace orvo {

void askToShareFiles(
    const AppStore& store, LANDiscovery& discovery, LiveCameraDiscovery& liveDiscovery, const LiveCamera& camera)
{
    qCDebug(lcApp) << "asking" << camera.name << "to share files";
    liveDiscovery.requestTransferMode(camera, store.collectorIdentity(), localCollectorName());
    discovery.restart();
}

} // namespace orvo
