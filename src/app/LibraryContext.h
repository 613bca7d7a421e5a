#pragma once

#include "model/Clock.h"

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
    // The store's wall clock: the sessions expire by it.
    Clock clock = Clock::system();
};

} // namespace orvo
