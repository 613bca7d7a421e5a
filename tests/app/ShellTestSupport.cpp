/*
 * Builds the application's real parts so that a test touches only temporary folders and this
 * machine, and gives the helpers for running the built program as a process.
 * `ShellWorld::factories` hands the application closures that read the world's settings at the
 * moment they are called, so a test can change most settings up to then. The closures hold a bare
 * pointer to the world, which must therefore outlive the factories and the application that uses
 * them.
 */
#include "ShellTestSupport.h"

#include "live/LiveCameraDiscovery.h"
#include "live/LivePreviewStore.h"
#include "store/AppStore.h"
#include "support/EventLoop.h"
#include "transfer/LANDiscovery.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QEvent>
#include <QStandardPaths>
#include <QWidget>

#include <gtest/gtest.h>

#include <unistd.h>

namespace orvo::test {

// Starts from the production values and overrides what would reach the network. Port 0 lets the
// system pick a free port, so tests running side by side do not collide.
LiveLinkConfig quietLiveLink()
{
    LiveLinkConfig config = LiveLinkConfig::production();
    config.udpPort = 0;
    config.allowLoopbackSenders = true;
    config.firstScanDelay = std::chrono::hours(1);
    config.interfaceAddresses = [] { return QList<InterfaceAddress>(); };
    config.probeTargets = [](const QList<IPv4Link>&) { return QStringList(); };
    return config;
}

ShellWorld::ShellWorld(const ORVOLibrary& library)
{
    // The library the store finds when it loads.
    folders.makeStore(library);
    // These choosers never call their `Done`, so a choice stays unanswered unless a test puts its
    // own chooser here.
    choosers.chooseManifest = [](QWidget*, LibraryFileChoosers::Done) {};
    choosers.chooseExportFolder = [](QWidget*, LibraryFileChoosers::Done) {};
}

ORVODesktopAppFactories ShellWorld::factories()
{
    ORVODesktopAppFactories factories;
    factories.store = [this] {
        made << QStringLiteral("store");
        if (defaultFolders)
            return std::make_unique<AppStore>(std::nullopt, std::nullopt);
        return std::make_unique<AppStore>(folders.storage(), folders.recordings(), LibraryFolders::pinnedServices());
    };
    factories.catalogDiscovery = [this] {
        made << QStringLiteral("catalogDiscovery");
        // The discovery takes ownership, so the plain pointer is noted before the move; it is good
        // only while that discovery keeps the backend.
        auto backend = std::make_unique<FakeDnsSdBackend>();
        dnsSd.append(backend.get());
        return std::make_unique<LANDiscovery>(std::move(backend));
    };
    factories.liveDiscovery = [this] {
        made << QStringLiteral("liveDiscovery");
        auto live = std::make_unique<LiveCameraDiscovery>(liveLink);
        // Returns once the link listens or has reported an error, so a caller never meets it half
        // started. An error satisfies the wait as well.
        EXPECT_TRUE(waitUntil([&] { return live->isListening() || live->errorMessage(); }));
        return live;
    };
    factories.previewStore = [this] {
        made << QStringLiteral("previewStore");
        return std::make_unique<LivePreviewStore>(previews);
    };
    // Copied now, unlike the settings the closures read: a chooser set on the world later does not
    // reach these factories.
    factories.choosers = choosers;
    return factories;
}

std::unique_ptr<ORVODesktopApp> ShellWorld::makeApp()
{
    return std::make_unique<ORVODesktopApp>(factories());
}

QList<QWidget*> visibleTopLevels()
{
    QList<QWidget*> visible;
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (widget->isVisible() && widget->isWindow())
            visible.append(widget);
    return visible;
}

void runDeferredDeletes()
{
    // Deferred deletions are sent explicitly because a plain `processEvents` may leave them
    // queued; the call after it handles what the deletions themselves posted.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
}

// From <build>/tests/app, "bin/orvo-desktop" becomes <build>/bin/orvo-desktop. Moving the test
// executables to another depth breaks this.
QString builtProgram(const QString& relative)
{
    // Test executables live in <build>/tests/app.
    return QDir::cleanPath(QCoreApplication::applicationDirPath() + QStringLiteral("/../../") + relative);
}

bool canMakeNamespaces()
{
    return ::geteuid() == 0 && !QStandardPaths::findExecutable(QStringLiteral("unshare")).isEmpty()
        && !QStandardPaths::findExecutable(QStringLiteral("ip")).isEmpty();
}

QProcessEnvironment programEnvironment(const QString& home)
{
    // Built on the current environment, so PATH and the rest stay; only the entries below are
    // replaced.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("HOME"), home);
    for (const char* variable : {"XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME", "XDG_STATE_HOME"})
        environment.insert(QString::fromLatin1(variable), home + QLatin1Char('/') + QString::fromLatin1(variable));
    environment.insert(QStringLiteral("XDG_VIDEOS_DIR"), home + QStringLiteral("/Videos"));
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    return environment;
}

} // namespace orvo::test
