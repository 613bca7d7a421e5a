#pragma once

class QMenuBar;
class QWidget;

namespace orvo {

class ORVODesktopApp;

// The menu every window carries in place of an application menu: "Orvo"
// with "Settings…" (Ctrl+,), which shows the settings pane, and "Quit"
// (Ctrl+Q). Nothing else. Goes on a main window's menu bar or at the top of
// a plain window's layout.
QMenuBar* addShellMenu(QWidget& window, ORVODesktopApp& app);

} // namespace orvo
