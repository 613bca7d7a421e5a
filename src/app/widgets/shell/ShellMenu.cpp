/*
 * Builds the Settings and Quit commands and attaches them to a window, either in a menu or as bare
 * shortcuts. Each window gets its own pair of actions, owned by its menu or by itself, and
 * shellActions() finds them again by object name.
 */
#include "app/widgets/shell/ShellMenu.h"

#include "app/widgets/shell/ORVODesktopApp.h"

#include <QAction>
#include <QLayout>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>

namespace orvo {

namespace {

// Set on the actions and searched for in shellActions(); both sides have to use the same names.
const QString settingsName = QStringLiteral("settingsAction");
const QString quitName = QStringLiteral("quitAction");

QAction* settingsAction(QObject* owner, ORVODesktopApp& app)
{
    auto* settings = new QAction(QStringLiteral("Settings…"), owner);
    settings->setObjectName(settingsName);
    settings->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Comma));
    settings->setMenuRole(QAction::PreferencesRole);
    // With the app as context, the connection ends when the app does, so the captured reference is
    // not used after that.
    QObject::connect(settings, &QAction::triggered, &app, [&app] { app.openSettings(); });
    return settings;
}

QAction* quitAction(QObject* owner, ORVODesktopApp& app)
{
    auto* quit = new QAction(QStringLiteral("Quit"), owner);
    quit->setObjectName(quitName);
    quit->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q));
    quit->setMenuRole(QAction::QuitRole);
    // Queued: the window whose menu runs the command closes with the rest.
    QObject::connect(
        quit, &QAction::triggered, &app, [] { ORVODesktopApp::quit(); }, Qt::QueuedConnection);
    return quit;
}

} // namespace

QMenuBar* addShellMenu(QWidget& window, ORVODesktopApp& app)
{
    QMenuBar* bar = nullptr;
    if (auto* mainWindow = qobject_cast<QMainWindow*>(&window)) {
        // menuBar() makes the bar if the main window has none yet.
        bar = mainWindow->menuBar();
    } else {
        bar = new QMenuBar(&window);
        if (QLayout* layout = window.layout())
            layout->setMenuBar(bar);
    }
    QMenu* menu = bar->addMenu(QStringLiteral("Orvo"));
    // The menu owns the actions and the window owns the bar, so a recursive child search from the
    // window finds them.
    menu->addAction(settingsAction(menu, app));
    menu->addSeparator();
    menu->addAction(quitAction(menu, app));
    return bar;
}

void addShellShortcuts(QWidget& window, ORVODesktopApp& app)
{
    window.addAction(settingsAction(&window, app));
    window.addAction(quitAction(&window, app));
}

// Returns Settings before Quit, or an empty list for a window without them, which tells the event
// filter to look further up.
QList<QAction*> shellActions(const QWidget& window)
{
    QList<QAction*> found;
    for (const QString& name : {settingsName, quitName})
        if (auto* action = window.findChild<QAction*>(name))
            found.append(action);
    return found;
}

} // namespace orvo
