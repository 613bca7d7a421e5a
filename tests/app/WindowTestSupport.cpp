/*
 * Builds the surroundings of a library window for tests and drives them by hand. The constructor
 * creates the store, the discovery on a fake backend and the live camera listener, and makeWindow
 * hands all three to a window whose file choosers answer from the world's fields. Tests then push
 * services in through advertise and call settle so that the window catches up before they look at
 * it. The callbacks given to a window capture the world, so the world must outlive its windows.
 */
#include "WindowTestSupport.h"

#include "support/EventLoop.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

namespace orvo::test {

namespace {

// Port 0 lets the system pick a free port, so test processes running side by side do not collide.
// With no interface addresses and no probe targets the listener has no network to scan.
LiveLinkConfig quietLoopbackConfig()
{
    LiveLinkConfig config = LiveLinkConfig::production();
    config.udpPort = 0;
    config.allowLoopbackSenders = true;
    config.interfaceAddresses = [] { return QList<InterfaceAddress>(); };
    config.probeTargets = [](const QList<IPv4Link>&) { return QStringList(); };
    return config;
}

} // namespace

WindowWorld::WindowWorld(const ORVOLibrary& library, AppStoreServices services)
{
    store = folders.makeStore(library, std::move(services));
    auto backend = std::make_unique<FakeDnsSdBackend>();
    // The plain pointer is taken before the move, since LANDiscovery owns the backend afterwards;
    // it is valid only while discovery lives.
    dnsSd = backend.get();
    discovery = std::make_unique<LANDiscovery>(std::move(backend));
    live = std::make_unique<LiveCameraDiscovery>(quietLoopbackConfig());
    // An error ends the wait as well as a working listener, so a failed start does not run into
    // the timeout.
    EXPECT_TRUE(waitUntil([this] { return live->isListening() || live->errorMessage(); }));
}

WindowWorld::~WindowWorld() = default;

LibraryContext WindowWorld::context()
{
    return LibraryContext{*store, *discovery, *live, [this] { ++directorOpened; }};
}

std::unique_ptr<LibraryWindow> WindowWorld::makeWindow()
{
    LibraryFileChoosers choosers;
    choosers.chooseManifest = [this](QWidget*, LibraryFileChoosers::Done done) {
        ++manifestAsked;
        // The request is counted even without an answer; done is then never called, which is how a
        // cancelled dialog looks to the window.
        if (manifestAnswer)
            done(*manifestAnswer);
    };
    choosers.chooseExportFolder = [this](QWidget*, LibraryFileChoosers::Done done) {
        ++exportFolderAsked;
        if (exportFolderAnswer)
            done(*exportFolderAnswer);
    };
    auto window = std::make_unique<LibraryWindow>(context(), std::move(choosers));
    // Must be set before show(), so that the window is laid out and gets its events without
    // appearing on the display.
    window->setAttribute(Qt::WA_DontShowOnScreen);
    window->resize(1180, 760);
    window->show();
    settle();
    return window;
}

void WindowWorld::advertise(
    const QString& name, const QString& type, const QStringList& txt, const QString& host, int port)
{
    const DnsSdService service{name, type, QStringLiteral("local."), 2, 0};
    // The service is announced first and resolved second, under the same name and type, in the
    // order a real browse would report them.
    dnsSd->found(service);
    DnsSdResolution resolution;
    resolution.hostName = host;
    resolution.port = port;
    QList<QByteArray> strings;
    for (const QString& entry : txt)
        strings.append(entry.toUtf8());
    resolution.txtRecord = strings;
    dnsSd->resolved(name, type, resolution);
}

void settle()
{
    // Handling one event can queue another refresh, so a single pass might stop short of the final
    // state.
    for (int i = 0; i < 3; ++i)
        QCoreApplication::processEvents();
}

// Only the session id varies, so two advertisements built here differ in nothing else.
QStringList completeTxt(const QString& sessionId)
{
    return {QStringLiteral("catalog=/orvo/v1/catalog"), QStringLiteral("pair=/orvo/v1/pair"),
        QStringLiteral("deviceId=6F1C2A3B-4D5E-4F60-8172-839405A6B7C8"), QStringLiteral("sessionId=") + sessionId,
        QStringLiteral("fp=0123456789abcdef0123456789abcdef0123456789abcdef0123456789abcdef"),
        QStringLiteral("foreground=1")};
}

} // namespace orvo::test
