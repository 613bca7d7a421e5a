/*
 * Makes the application's shared objects on first use and opens the windows that work with them.
 * Each getter calls its factory once and keeps the result; openWindow() picks a maker, which
 * passes references to those objects into the new window. The windows therefore have to be gone
 * before the objects are, an order the destructor keeps. An event filter on the whole application
 * adds the shell's shortcuts to dialogs as they are shown.
 */
#include "app/widgets/shell/ORVODesktopApp.h"

#include "app/AppLogging.h"
#include "app/DeveloperSwitches.h"
#include "app/LibraryContext.h"
#include "app/WindowScene.h"
#include "app/widgets/library/LibraryWindow.h"
#include "app/widgets/settings/SettingsView.h"
#include "app/widgets/shell/ShellMenu.h"
#include "director/DirectorWindowState.h"
#include "director/PreviewPolicySetting.h"
#include "director/widgets/DirectorWindow.h"
#include "live/LiveCameraDiscovery.h"
#include "live/LivePreviewStore.h"
#include "store/AppStore.h"
#include "transfer/LANDiscovery.h"

#include <QAction>
#include <QApplication>
#include <QEvent>
#include <QProcessEnvironment>
#include <QThreadPool>

#include <utility>

namespace orvo {

// Fills in functions and makes no object yet. The process environment is read when the live
// discovery is first asked for, not here. The clock and the choosers keep their defaults from the
// struct.
ORVODesktopAppFactories ORVODesktopAppFactories::production()
{
    ORVODesktopAppFactories factories;
    // No storage overrides: the default library and recordings folders.
    factories.store = [] { return std::make_unique<AppStore>(std::nullopt, std::nullopt); };
    factories.catalogDiscovery = [] { return std::make_unique<LANDiscovery>(); };
    factories.liveDiscovery = [] {
        return std::make_unique<LiveCameraDiscovery>(
            developer::liveLinkConfig(QProcessEnvironment::systemEnvironment()));
    };
    factories.previewStore = [] { return std::make_unique<LivePreviewStore>(); };
    return factories;
}

ORVODesktopApp::ORVODesktopApp(ORVODesktopAppFactories factories, QObject* parent)
    : QObject(parent), m_factories(std::move(factories))
{
    // A filter on qApp sees the events of all widgets, including dialogs this class did not open.
    // The QApplication has to exist before this object is made.
    qApp->installEventFilter(this);
}

ORVODesktopApp::~ORVODesktopApp()
{
    // Windows first: they hold on to the shared objects. A Director window
    // stops its previews as it goes.
    delete m_settings;
    // Deleting a window emits destroyed, whose handler in openWindow() edits m_windows. The list
    // is moved out first so that the loop does not walk a list that changes under it.
    const QList<QPointer<QWidget>> windows = std::exchange(m_windows, {});
    for (const QPointer<QWidget>& window : windows)
        delete window.data();

    // Reset by hand because members are otherwise destroyed after this body, and so after the wait
    // below.
    m_previewPolicy.reset();
    m_liveDiscovery.reset();
    m_catalogDiscovery.reset();
    m_store.reset();

    // An export writes its package, and a download checks its file, on the
    // shared pool; both are let finish rather than cut off half-way.
    QThreadPool* pool = QThreadPool::globalInstance();
    if (pool->activeThreadCount() > 0)
        qCInfo(lcApp) << "Finishing background work (an export or a file check) before quitting.";
    // Waits without a time limit, so quitting can take as long as the longest running task.
    pool->waitForDone();
}

// Makes the store on the first call and returns the same one from then on. The factory must not
// return null, since the result is dereferenced. The three getters below follow the same pattern.
AppStore& ORVODesktopApp::store()
{
    if (!m_store)
        m_store = m_factories.store();
    return *m_store;
}

LANDiscovery& ORVODesktopApp::catalogDiscovery()
{
    if (!m_catalogDiscovery)
        m_catalogDiscovery = m_factories.catalogDiscovery();
    return *m_catalogDiscovery;
}

LiveCameraDiscovery& ORVODesktopApp::liveDiscovery()
{
    if (!m_liveDiscovery)
        m_liveDiscovery = m_factories.liveDiscovery();
    return *m_liveDiscovery;
}

PreviewPolicySetting& ORVODesktopApp::previewPolicy()
{
    if (!m_previewPolicy)
        m_previewPolicy = std::make_unique<PreviewPolicySetting>();
    return *m_previewPolicy;
}

QWidget* ORVODesktopApp::launch()
{
    // Takes the first entry of the scene list, which must not be empty.
    return openWindow(scenes::windowScenes().first().identifier);
}

QWidget* ORVODesktopApp::openWindow(const QString& identifier)
{
    const std::optional<WindowScene> scene = scenes::windowScene(identifier);
    if (!scene) {
        qCWarning(lcApp) << "No window of the kind" << identifier;
        return nullptr;
    }
    // Any known scene other than the Director gets a library window, so a third scene would need
    // its own case here.
    QWidget* window = identifier == scenes::director ? makeDirectorWindow() : makeLibraryWindow();
    window->setAttribute(Qt::WA_DeleteOnClose);
    window->setWindowTitle(scene->title);
    addShellMenu(*window, *this);
    window->resize(scene->defaultSize);
    m_windows.append(window);
    // A QPointer already reads null when its object emits destroyed, so dropping the null entries
    // drops this window.
    connect(window, &QObject::destroyed, this, [this] { m_windows.removeIf([](const auto& w) { return !w; }); });
    window->show();
    qCDebug(lcApp) << "Opened a window of" << identifier;
    return window;
}

QWidget* ORVODesktopApp::makeDirectorWindow()
{
    // The shared objects are made in this order, at the latest now.
    DirectorSharedObjects shared{
        .store = store(),
        .catalogDiscovery = catalogDiscovery(),
        .liveDiscovery = liveDiscovery(),
        .previewPolicy = previewPolicy(),
        .openWindow = [this](const QString& identifier) { openWindow(identifier); },
    };
    // The preview store is made anew for each call and handed over to the window, unlike the
    // shared objects.
    return new DirectorWindow(std::move(shared), m_factories.previewStore(), m_factories.clock);
}

QWidget* ORVODesktopApp::makeLibraryWindow()
{
    LibraryContext context{
        .store = store(),
        .discovery = catalogDiscovery(),
        .liveDiscovery = liveDiscovery(),
        .openDirector = [this] { openWindow(scenes::director); },
        .clock = m_factories.clock,
    };
    return new LibraryWindow(std::move(context), m_factories.choosers);
}

SettingsView* ORVODesktopApp::openSettings()
{
    // The pane deletes itself when closed, which sets the QPointer to null, and the next call
    // makes a new one. It is not entered in m_windows, so the destructor deletes it separately.
    if (!m_settings) {
        m_settings = new SettingsView(store());
        m_settings->setAttribute(Qt::WA_DeleteOnClose);
        // Like a panel: it never keeps the application running on its own.
        m_settings->setAttribute(Qt::WA_QuitOnClose, false);
        m_settings->setWindowTitle(QStringLiteral("Orvo Settings"));
        addShellShortcuts(*m_settings, *this);
    }
    m_settings->show();
    m_settings->raise();
    m_settings->activateWindow();
    return m_settings;
}

bool ORVODesktopApp::eventFilter(QObject* watched, QEvent* event)
{
    // Runs for every event in the application, so the cheap test comes first. Each path returns
    // the base class's result, so the event still reaches its widget.
    if (event->type() != QEvent::Show || !watched->isWidgetType())
        return QObject::eventFilter(watched, event);
    auto* shown = static_cast<QWidget*>(watched);
    const Qt::WindowType type = shown->windowType();
    // A sheet, alert or file dialog is a window of its own, where the
    // window's menu shortcuts would not reach; popups and menus are left be.
    if (!shown->isWindow() || !shown->parentWidget() || (type != Qt::Dialog && type != Qt::Sheet))
        return QObject::eventFilter(watched, event);
    // Climbs from window to window until one has shell commands of its own. For a dialog opened
    // from another dialog, the first has none, because lent actions are not its children, so the
    // search goes on to the main window beneath.
    for (QWidget* owner = shown->parentWidget(); owner; owner = owner->parentWidget()) {
        owner = owner->window();
        const QList<QAction*> commands = shellActions(*owner);
        if (commands.isEmpty())
            continue;
        // The actions stay owned by the window that lends them. A dialog shown a second time
        // already has them and is left as it is.
        for (QAction* command : commands)
            if (!shown->actions().contains(command))
                shown->addAction(command);
        break;
    }
    return QObject::eventFilter(watched, event);
}

void ORVODesktopApp::quit()
{
    // Windows get their close events first, while the event loop is still running. The result is
    // not looked at.
    QApplication::closeAllWindows();
    QCoreApplication::quit();
}

SettingsView* ORVODesktopApp::settingsPane() const
{
    return m_settings;
}

QList<QWidget*> ORVODesktopApp::windows() const
{
    QList<QWidget*> open;
    // Skips entries whose window is already gone. The returned pointers are plain ones and last
    // only until their window closes.
    for (const QPointer<QWidget>& window : m_windows)
        if (window)
            open.append(window.data());
    return open;
}

} // namespace orvo
