#pragma once

namespace orvo {

// What the process sets once its QApplication exists, before any window:
// the names its settings are stored under and the Fusion style.
void prepareApplication();

} // namespace orvo
