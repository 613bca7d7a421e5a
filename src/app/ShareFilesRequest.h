#pragma once

namespace orvo {

class AppStore;
class LANDiscovery;
class LiveCameraDiscovery;
struct LiveCamera;

// "Ask to share files" on a live camera: asks it to enter Transfer Mode as
// this computer's collector (its id and name), then browses for transfer
// services afresh, whatever became of the request; its outcome arrives in
// the live discovery's transfer request state.
void askToShareFiles(
    const AppStore& store, LANDiscovery& discovery, LiveCameraDiscovery& liveDiscovery, const LiveCamera& camera);

} // namespace orvo
