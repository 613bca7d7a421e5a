#pragma once

#include <functional>

namespace orvo {

class AppStore;
class LANDiscovery;
class LiveCameraDiscovery;

// What every library window is given: the application's shared objects,
// which outlive all windows, and how to open a Director window.
struct LibraryContext {
    AppStore& store;
    LANDiscovery& discovery;
    LiveCameraDiscovery& liveDiscovery;
    std::function<void()> openDirector;
};

} // namespace orvo
