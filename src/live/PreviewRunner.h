#pragma once

#include "live/ORVOPreviewClient.h"
#include "live/PreviewRun.h"

#include <QtGlobal>

namespace orvo {

// Performs a run with the preview client on the calling thread: frames as
// they arrive, then its end. Its waits end at once when the run is
// withdrawn.
void performPreviewRun(PreviewRun& run, quint16 port, ORVOPreviewClient::Options options);

// Starts each run on a preview worker thread, from a pool shared by every
// store; a run that blocks there holds only its own state.
PreviewRunFactory previewClientRunFactory(quint16 port, ORVOPreviewClient::Options options);

} // namespace orvo
