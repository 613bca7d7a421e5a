#pragma once

#include <QList>

class QAction;
class QMenuBar;
class QWidget;

namespace orvo {

class ORVODesktopApp;

// The menu every window carries in place of an application menu: "Orvo"
// with "Settings…" (Ctrl+,), which shows the settings pane, and "Quit"
// (Ctrl+Q). Nothing else. Goes on a main window's menu bar or at the top of
// a plain window's layout.
QMenuBar* addShellMenu(QWidget& window, ORVODesktopApp& app);

// The same two commands without a menu, for a window that shows none (the
// settings pane): their shortcuts work while it is the active window.
void addShellShortcuts(QWidget& window, ORVODesktopApp& app);

// The two commands `window` carries, in its menu or of its own; empty when
// it carries none.
QList<QAction*> shellActions(const QWidget& window);

} // namespace orvo
