#pragma once

namespace orvo {

// What the process sets once its QApplication exists, before any window:
// the names its settings are stored under and the Fusion style.
void prepareApplication();

// Tells a second start on a library that is in use: a line on stderr, and a
// dialog, waited for, when the process has a display.
void tellAlreadyRunning();

} // namespace orvo
