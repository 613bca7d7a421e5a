#pragma once

#include "app/widgets/library/LibraryFileChoosers.h"
#include "model/Clock.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>
#include <memory>

namespace orvo {

class AppStore;
class LANDiscovery;
class LiveCameraDiscovery;
class PreviewPolicySetting;
class PreviewStreamSource;
class SettingsView;

// How the application makes its objects. Each shared object is made once,
// when it is first needed; every Director window makes its own preview
// store. production() makes the real ones; tests put their own in.
struct ORVODesktopAppFactories {
    std::function<std::unique_ptr<AppStore>()> store;
    std::function<std::unique_ptr<LANDiscovery>()> catalogDiscovery;
    std::function<std::unique_ptr<LiveCameraDiscovery>()> liveDiscovery;
    std::function<std::unique_ptr<PreviewStreamSource>()> previewStore;
    // The wall clock of the windows: the Director's, and the one the library
    // windows watch the paired sessions expire by.
    Clock clock = Clock::system();
    LibraryFileChoosers choosers = LibraryFileChoosers::dialogs();

    // The store on the default folders, Bonjour browsing through Avahi, the
    // live link on the phones' ports (with the developer switches of the
    // process environment) and a real preview store per Director window.
    static ORVODesktopAppFactories production();
};

// The application: the three shared objects (the library store, the phones'
// transfer discovery and the live camera discovery), made once in that order
// and handed to every window, the windows of the two scenes, opened by
// identifier, and the one settings pane.
//
// Each window is a top-level window of its own, deleted when it closes;
// closing the last one quits (Qt's own rule). Linux has no application menu,
// so every window carries a small menu with the settings command and Quit.
// Main thread only.
class ORVODesktopApp : public QObject {
    Q_OBJECT

public:
    explicit ORVODesktopApp(
        ORVODesktopAppFactories factories = ORVODesktopAppFactories::production(), QObject* parent = nullptr);
    // Closes what is still open, then lets the shared objects go in reverse
    // order (each stops its own threads and sockets), and waits for work still
    // running in the background (an export being written, a file being
    // checked) to end, so that no package is left half written.
    ~ORVODesktopApp() override;

    ORVODesktopApp(const ORVODesktopApp&) = delete;
    ORVODesktopApp& operator=(const ORVODesktopApp&) = delete;

    // Opens the window of the first scene, as at launch.
    QWidget* launch();
    // Opens a new window of the scene `identifier` ("director", "library"),
    // shown at its default size; null for an identifier of no scene.
    QWidget* openWindow(const QString& identifier);
    // Shows the settings pane, making it when it is not open.
    SettingsView* openSettings();
    // Closes every window and ends the event loop.
    static void quit();

    // The shared objects, made when first asked for.
    AppStore& store();
    LANDiscovery& catalogDiscovery();
    LiveCameraDiscovery& liveDiscovery();
    PreviewPolicySetting& previewPolicy();

    // The open windows of both scenes, oldest first; the settings pane while
    // it is open.
    QList<QWidget*> windows() const;
    SettingsView* settingsPane() const;

protected:
    // Lends the shell's commands to every sheet and dialog a window opens.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* makeDirectorWindow();
    QWidget* makeLibraryWindow();

    ORVODesktopAppFactories m_factories;
    std::unique_ptr<AppStore> m_store;
    std::unique_ptr<LANDiscovery> m_catalogDiscovery;
    std::unique_ptr<LiveCameraDiscovery> m_liveDiscovery;
    std::unique_ptr<PreviewPolicySetting> m_previewPolicy;
    QList<QPointer<QWidget>> m_windows;
    QPointer<SettingsView> m_settings;
};

} // namespace orvo
