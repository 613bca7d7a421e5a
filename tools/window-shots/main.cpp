// orvo-window-shots: builds the application's windows as main does, in front
// of simulated cameras and a simulated phone, and saves review PNGs of the
// Director window, the library window (each dashboard tab), the connect sheet
// and the settings pane, in a light and a dark palette. Usage:
//   orvo-window-shots [output folder]    (default: <build>/screenshots)
// Run it on a display (scripts/screenshots runs it under xvfb-run).

#include "ReviewPalette.h"
#include "ReviewWorld.h"

#include "app/DashboardModel.h"
#include "app/LibraryWindowState.h"
#include "app/widgets/connect/SecureCameraConnectView.h"
#include "app/widgets/dashboard/DashboardView.h"
#include "app/widgets/dashboard/SegmentedControl.h"
#include "app/widgets/library/LibraryWindow.h"
#include "app/widgets/settings/SettingsView.h"
#include "app/widgets/shell/ApplicationSetup.h"
#include "app/widgets/shell/ORVODesktopApp.h"
#include "director/DirectorActions.h"
#include "director/DirectorWindowState.h"
#include "director/widgets/DirectorView.h"
#include "director/widgets/DirectorWindow.h"
#include "live/LiveCameraDiscovery.h"
#include "live/PreviewStreamSource.h"
#include "store/AppStore.h"
#include "transfer/LANDiscovery.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QPixmap>
#include <QTemporaryDir>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <stdexcept>

using namespace orvo;
using namespace orvo::windowshots;
using namespace std::chrono_literals;

namespace {

// Runs the event loop until `condition` holds; throws with `what` when it
// does not within `limit`.
void waitFor(const char* what, const std::function<bool()>& condition, std::chrono::milliseconds limit = 10s)
{
    QDeadlineTimer deadline(limit);
    while (!condition()) {
        if (deadline.hasExpired())
            throw std::runtime_error(std::string("timed out waiting for ") + what);
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
}

void settle()
{
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
}

bool listsOnline(const LiveCameraDiscovery& live, const QString& id, const QDateTime& now, bool online)
{
    for (const LiveCamera& camera : live.cameras())
        if (camera.id == id)
            return camera.isOnline(now) == online;
    return false;
}

class Shots {
public:
    explicit Shots(QString folder) : m_folder(std::move(folder)) { QDir().mkpath(m_folder); }

    void save(QWidget& widget, const QString& name)
    {
        settle();
        const QString path = QDir(m_folder).absoluteFilePath(
            name + QLatin1Char('-') + appearanceName(m_appearance) + QStringLiteral(".png"));
        if (!widget.grab().save(path))
            throw std::runtime_error("could not write " + path.toStdString());
        std::printf("%s\n", qPrintable(path));
        ++m_saved;
    }

    void use(Appearance appearance)
    {
        m_appearance = appearance;
        QApplication::setPalette(fusionPalette(appearance));
        settle();
    }

    int saved() const { return m_saved; }

private:
    QString m_folder;
    Appearance m_appearance = Appearance::light;
    int m_saved = 0;
};

// Pairs with the phone and downloads its take, where one clip arrives damaged
// and is refused; the take stays selected.
void fillLibrary(AppStore& store, ReviewWorld& world)
{
    store.createProject(QStringLiteral("Night shoot on the pier"));
    QCoro::Task<bool> pairing = store.pairAndConnect(world.phone().discoveredDevice(), QStringLiteral("123456"), true);
    waitFor("the pairing", [&] { return !store.transferSessions().isEmpty() || store.errorMessage(); });
    if (store.errorMessage())
        throw std::runtime_error(store.errorMessage()->toStdString());
    const ORVOProject phoneProject = store.library().projects.first();
    store.setSelectedProjectID(phoneProject.id);
    store.setSelectedTakeID(phoneProject.takes.first().id);

    phonesim::RangeFault damage;
    damage.corruptByteAt = 400 * 1024; // inside the one clip that is larger
    world.phone().setRangeFault(damage);
    QCoro::Task<> downloading = store.downloadSelectedTake();
    waitFor(
        "the downloads", [&] { return downloading.isReady(); }, 20s);
    // The refused clip's alert is not part of the review.
    store.setErrorMessage(std::nullopt);
}

// Starts a session and switches: CUT to the recording camera, FADE to the
// next, a marker, and the first camera back on Preview.
void runSession(DirectorWindowState& state)
{
    state.setPlannedTakeID(QStringLiteral("take-002"));
    if (!director::startSession(state))
        throw std::runtime_error("the Director session did not start");
    director::selectPreview(state, QStringLiteral("cam-b"));
    director::perform(state, DirectorTransition::cut);
    director::selectPreview(state, QStringLiteral("cam-c"));
    director::perform(state, DirectorTransition::fade);
    director::addMarker(state);
    director::selectPreview(state, QStringLiteral("cam-a"));
}

int run(const QString& folder)
{
    ReviewWorld world;
    ORVODesktopApp app(world.factories());
    // The shared objects, in the order the first window makes them; the
    // cameras need the live link's port before any window opens.
    AppStore& store = app.store();
    app.catalogDiscovery();
    LiveCameraDiscovery& live = app.liveDiscovery();
    waitFor("the live link", [&] { return live.isListening(); });
    world.startCameras(live.boundPort());
    waitFor("the silent camera", [&] { return listsOnline(live, QStringLiteral("cam-d"), world.now(), true); });
    world.moveClock(8s);
    waitFor("the cameras", [&] {
        return listsOnline(live, QStringLiteral("cam-a"), world.now(), true)
            && listsOnline(live, QStringLiteral("cam-b"), world.now(), true)
            && listsOnline(live, QStringLiteral("cam-c"), world.now(), true)
            && listsOnline(live, QStringLiteral("cam-d"), world.now(), false);
    });
    fillLibrary(store, world);

    auto* director = qobject_cast<DirectorWindow*>(app.launch());
    if (!director)
        throw std::runtime_error("no Director window");
    const ORVOTake downloaded = *store.selectedTake();
    runSession(director->state());
    const PreviewStreamSource& previews = director->state().previews();
    waitFor("the previews", [&] {
        const auto& frames = previews.wallFrames();
        return frames.contains(QStringLiteral("cam-a")) && frames.contains(QStringLiteral("cam-b"))
            && frames.contains(QStringLiteral("cam-c")) && !previews.selectedFrames().isEmpty();
    });
    // The library shows the downloaded take, not the session's new one.
    store.setSelectedTakeID(downloaded.id);

    auto* library = qobject_cast<LibraryWindow*>(app.openWindow(QStringLiteral("library")));
    if (!library)
        throw std::runtime_error("no library window");
    waitFor("the advertised phone", [&] { return !app.catalogDiscovery().devices().isEmpty(); });

    Shots shots(folder);
    for (const Appearance appearance : {Appearance::light, Appearance::dark}) {
        shots.use(appearance);
        director->view().refresh();
        shots.save(*director, QStringLiteral("director"));

        DashboardView& dashboard = *library->dashboard();
        for (const LibraryDashboardTab tab : allLibraryDashboardTabs) {
            dashboard.tabPicker()->setCurrentIndex(int(tab));
            emit dashboard.tabPicker()->activated(int(tab));
            library->flush();
            shots.save(*library, QStringLiteral("library-") + rawValue(tab).toLower());
        }

        library->state().openCatalog();
        settle();
        SecureCameraConnectView* sheet = library->connectSheet();
        if (!sheet)
            throw std::runtime_error("no connect sheet");
        shots.save(*sheet, QStringLiteral("connect-sheet"));
        library->state().dismissCatalog();

        SettingsView* pane = app.openSettings();
        shots.save(*pane, QStringLiteral("settings"));
        pane->close();
    }
    std::printf("%d screenshots\n", shots.saved());
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    // A home of its own, so that the run never touches the user's library,
    // recordings or settings; set before anything reads it.
    QTemporaryDir home(QDir::tempPath() + QStringLiteral("/orvo-window-shots-XXXXXX"));
    const QByteArray root = home.path().toUtf8();
    ::setenv("HOME", root.constData(), 1);
    ::setenv("XDG_DATA_HOME", (root + "/.local/share").constData(), 1);
    ::setenv("XDG_CONFIG_HOME", (root + "/.config").constData(), 1);
    ::setenv("XDG_CACHE_HOME", (root + "/.cache").constData(), 1);
    ::setenv("XDG_VIDEOS_DIR", (root + "/Videos").constData(), 1);

    QApplication application(argc, argv);
    prepareApplication();
    const QStringList arguments = QCoreApplication::arguments();
    const QString folder = arguments.size() > 1
        ? arguments.at(1)
        : QDir(QCoreApplication::applicationDirPath()).absoluteFilePath(QStringLiteral("../../screenshots"));
    try {
        return run(QDir::cleanPath(folder));
    } catch (const std::exception& error) {
        std::fprintf(stderr, "orvo-window-shots: %s\n", error.what());
        return 1;
    }
}
