#pragma once

#include "live/ORVOPreviewClient.h"
#include "live/PreviewRun.h"
#include "model/Clock.h"

#include <QtGlobal>

namespace orvo {

// Where and how the preview store reaches cameras. production() holds the
// protocol's values; tests inject ports, short time-outs, their own clock and
// their own runs.
struct LivePreviewConfig {
    quint16 port = ORVOPreviewClient::port;
    ORVOPreviewClient::Options client;
    // Wall clock for who is online; monotonic clock for restart delays and
    // how long a single-frame preference holds.
    Clock clock = Clock::system();
    // Empty: each run is the preview client on a preview worker thread.
    PreviewRunFactory runFactory;

    static LivePreviewConfig production() { return {}; }
};

} // namespace orvo
