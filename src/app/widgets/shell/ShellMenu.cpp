/*
 * Puts the same small menu on either kind of window and wires its two commands to the application.
 * A QMainWindow supplies its own bar; another window gets a new one, owned by the window.
 */
#include "app/widgets/shell/ShellMenu.h"

#include "app/widgets/shell/ORVODesktopApp.h"

#include <QAction>
#include <QLayout>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>

namespace orvo {

QMenuBar* addShellMenu(QWidget& window, ORVODesktopApp& app)
{
    QMenuBar* bar = nullptr;
    if (auto* mainWindow = qobject_cast<QMainWindow*>(&window)) {
        bar = mainWindow->menuBar();
    } else {
        bar = new QMenuBar(&window);
        // A plain window needs its layout set before this call; without one the bar is merely a
        // child widget that no layout makes room for.
        if (QLayout* layout = window.layout())
            layout->setMenuBar(bar);
    }
    QMenu* menu = bar->addMenu(QStringLiteral("Orvo"));
    QAction* settings = menu->addAction(QStringLiteral("Settings…"));
    settings->setObjectName(QStringLiteral("settingsAction"));
    settings->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Comma));
    settings->setMenuRole(QAction::PreferencesRole);
    // With the app as context, the connection ends when the app object is destroyed.
    QObject::connect(settings, &QAction::triggered, &app, [&app] { app.openSettings(); });
    menu->addSeparator();
    QAction* quit = menu->addAction(QStringLiteral("Quit"));
    quit->setObjectName(QStringLiteral("quitAction"));
    quit->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q));
    quit->setMenuRole(QAction::QuitRole);
    // Queued: the window whose menu runs the command closes with the rest.
    QObject::connect(
        quit, &QAction::triggered, &app, [] { ORVODesktopApp::quit(); }, Qt::QueuedConnection);
    return bar;
}

} // namespace orvo
