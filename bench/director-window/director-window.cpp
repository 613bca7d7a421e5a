// orvo-director-window-bench [SECONDS]   (default 30, for each window size)
//
// A Director window, shown offscreen, first at its default size (the
// reference) and then at 2560x1440, with four simulated cameras: their
// status datagrams (10 per second each, levels changing) reach the real live
// discovery, and each camera serves a wall stream (640x360, 12 fps) and a
// selected stream (1280x720, 24 fps) to the window's own preview store. The
// window puts two cameras on its monitors; the store is then asked for the
// selected streams of all four, so that eight streams arrive. The cameras
// run in a child process, so that their work is not counted.
//
// Measured over each run: the lateness of a 1 ms timer on the main thread
// (p50, p99, max), the main thread's CPU time as a share of one core, the
// whole process's CPU time, and the frames that reached the window; last,
// the large window's figures against the reference's.

#include "CameraSimulator.h"
#include "LatenessProbe.h"
#include "PreviewServer.h"
#include "director/DirectorActions.h"
#include "director/PreviewPolicySetting.h"
#include "director/widgets/DirectorWindow.h"
#include "live/LiveCameraDiscovery.h"
#include "live/LivePreviewStore.h"
#include "store/AppStore.h"
#include "transfer/DnsSdBackend.h"
#include "transfer/LANDiscovery.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QJsonObject>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <random>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;
using orvo::camerasim::CameraSimulator;
using orvo::camerasim::PreviewServer;
using orvo::camerasim::PreviewServerPlan;

// The session in runWindow uses indexes 0 and 1 and the portrait camera is index 2, so a smaller
// count changes what the window has to show. The per-stream frame rates divide by this count as
// well.
constexpr int cameraCount = 4;

QString cameraAddress(int index)
{
    return QStringLiteral("127.15.9.%1").arg(index + 1);
}

// Both processes build the ID here: the child announces it in the status and the parent selects
// cameras by it. Index 0 gives "cam-1".
QString cameraID(int index)
{
    return QStringLiteral("cam-%1").arg(index + 1);
}

// All cameras get the same plan. Four of them offer 4 x 12 = 48 wall and 4 x 24 = 96 selected
// frames a second, which is the load the window is measured under.
PreviewServerPlan cameraPlan()
{
    PreviewServerPlan plan;
    plan.wallSize = {640, 360};
    plan.selectedSize = {1280, 720};
    plan.wallFPS = 12;
    plan.selectedFPS = 24;
    plan.distinctFrames = 8;
    return plan;
}

// The child: the cameras' previews and status datagrams, until the parent
// closes its pipe.
[[noreturn]] void runCameras(int fromParent, int toParent)
{
    // Blocks until the parent's discovery has its port. If the parent ends first, the read comes
    // back short and the child leaves too, with _exit, so that no exit handler or stdio buffer
    // copied from the parent runs a second time.
    quint16 statusPort = 0;
    if (::read(fromParent, &statusPort, sizeof statusPort) != sizeof statusPort)
        ::_exit(1);

    std::vector<std::unique_ptr<PreviewServer>> servers;
    quint16 previewPort = 0;
    // The window's preview store is given a single port, so every server must have the same one on
    // its own address. The first server starts from port 0 and the others are asked for the port
    // it got; if one of them cannot have it, all are dropped and the next attempt starts again
    // from 0.
    for (int attempt = 0; attempt < 20 && servers.size() < cameraCount; ++attempt) {
        servers.clear();
        previewPort = 0;
        try {
            for (int index = 0; index < cameraCount; ++index) {
                servers.push_back(std::make_unique<PreviewServer>(cameraAddress(index), cameraPlan(), previewPort));
                previewPort = servers.front()->port();
            }
        } catch (const std::exception&) {
            servers.clear();
        }
    }

    CameraSimulator simulator;
    std::vector<orvo::camerasim::SimulatedCamera*> cameras;
    for (int index = 0; index < cameraCount; ++index) {
        orvo::camerasim::SimulatedCameraConfig config;
        config.address = cameraAddress(index);
        config.udpPort = 0;
        config.destination = QStringLiteral("127.0.0.1");
        config.destinationPort = statusPort;
        config.id = cameraID(index);
        config.name = QStringLiteral("Camera %1").arg(index + 1);
        // The cameras differ on purpose: only index 2 is portrait, only index 1 records, and the
        // battery falls from 80 to 50 in steps of 10.
        const bool portrait = index == 2;
        config.status = QJsonObject{{"aspect", portrait ? "9:16" : "16:9"}, {"previewRotation", portrait ? 90 : 0},
            {"quality", "4K 30"}, {"battery", 80 - index * 10}, {"recording", index == 1}};
        cameras.push_back(&simulator.addCamera(config));
    }
    // The parent blocks on this value before it opens a window, so it is sent only after the
    // servers and cameras have been set up.
    [[maybe_unused]] const auto written = ::write(toParent, &previewPort, sizeof previewPort);
    ::close(toParent);

    // Ten statuses a second per camera, with moving levels as phones send.
    std::atomic<bool> running{true};
    // The thread uses the cameras and the flag by reference, so it must be joined before either
    // goes away.
    std::thread sender([&] {
        // The fixed seed gives every run the same sequence of levels.
        std::mt19937 random(15);
        std::uniform_real_distribution<double> level(-40.0, -3.0);
        auto next = std::chrono::steady_clock::now();
        while (running) {
            for (auto* camera : cameras) {
                camera->setStatusValue(QStringLiteral("leftDb"), level(random));
                camera->setStatusValue(QStringLiteral("rightDb"), level(random));
                camera->sendStatus();
            }
            // The deadline moves on by a fixed step instead of being counted from now, so the time
            // spent sending does not lower the rate.
            next += 100ms;
            std::this_thread::sleep_until(next);
        }
    });
    // The parent writes nothing after the port, so this read waits for end of file. That comes
    // when the parent closes its end or dies, but only because main has closed the child's own
    // copy of the write end.
    char byte = 0;
    while (::read(fromParent, &byte, 1) > 0) {
    }
    // The sender sees the flag after its current sleep, so the join can take about 100 ms.
    running = false;
    sender.join();
    qint64 sent = 0;
    for (const auto& server : servers)
        sent += server->framesSent();
    std::printf("cameras sent %lld frames\n", static_cast<long long>(sent));
    // _exit does not flush stdio, so without this the line would be lost whenever the output is a
    // file or a pipe.
    std::fflush(stdout);
    ::_exit(0);
}

// With ORVO_BENCH_TRACE set: names every event whose handling on the main
// thread took 2 ms or more, to find what makes the main thread late.
class TracingApplication : public QApplication {
public:
    using QApplication::QApplication;
    // Only the variable's presence counts: an empty value or 0 turns tracing on as well.
    bool tracing = std::getenv("ORVO_BENCH_TRACE") != nullptr;

    bool notify(QObject* receiver, QEvent* event) override
    {
        // Without tracing no clock is read, so the measured figures do not carry its cost.
        if (!tracing)
            return QApplication::notify(receiver, event);
        const auto begin = std::chrono::steady_clock::now();
        const int type = event->type();
        const bool result = QApplication::notify(receiver, event);
        // The time includes events sent while this one was being handled. A 3 ms event sent from
        // inside another is therefore reported twice, once by itself and once within the outer
        // one.
        const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - begin).count();
        if (ms >= 2.0)
            std::printf("slow event %d to %s (%s): %.2f ms\n", type, receiver->metaObject()->className(),
                qPrintable(receiver->objectName()), ms);
        return result;
    }
};

// A catalog browser that finds nothing: the bench has no phones.
class NoCatalogs : public orvo::DnsSdBackend {
public:
    // The caller gets an operation object, not null, and the callback is dropped without a call,
    // so no result is ever reported.
    std::unique_ptr<orvo::DnsSdOperation> browse(const QString&, const QString&, BrowseCallback) override
    {
        return std::make_unique<orvo::DnsSdOperation>();
    }
    std::unique_ptr<orvo::DnsSdOperation> resolve(const orvo::DnsSdService&, ResolveCallback) override
    {
        return std::make_unique<orvo::DnsSdOperation>();
    }
};

// Runs the event loop for the given time and then returns, so that the bench can be written as
// plain steps. Sleeping instead would hold up everything that lives on the main thread: timers,
// queued signals and painting.
void spin(QApplication& app, std::chrono::milliseconds duration)
{
    QTimer::singleShot(duration, &app, [] { QCoreApplication::exit(0); });
    app.exec();
}

// p99 is in milliseconds; the shares are percentages of one core, so processShare can pass 100
// when several threads work. runWindow fills them only once a measurement has been made.
struct RunFigures {
    double p99 = 0;
    double mainShare = 0;
    double processShare = 0;
};

// Makes a window with a store of its own, brings up the streams, measures, and returns 0 only if
// all eight streams are there at the end. The window is declared after the objects handed to it
// and so is destroyed before them; the discovery is the caller's and serves both runs.
int runWindow(QApplication& app, orvo::LiveCameraDiscovery& live, quint16 previewPort, int seconds, QSize size,
    RunFigures& figures)
{
    QTemporaryDir folders;
    orvo::AppStore store(folders.filePath("support"), folders.filePath("recordings"));
    orvo::LANDiscovery catalogs(std::make_unique<NoCatalogs>());
    orvo::PreviewPolicySetting policy;
    policy.setPolicy(orvo::ORVOPreviewNetworkPolicy::performance5GHz);
    orvo::LivePreviewConfig config;
    config.port = previewPort;
    auto previews = std::make_unique<orvo::LivePreviewStore>(config);
    // Ownership moves into the window on the next line; this pointer stays usable for as long as
    // the window exists.
    orvo::LivePreviewStore* previewStore = previews.get();
    orvo::DirectorWindow window(orvo::DirectorSharedObjects{store, catalogs, live, policy, {}}, std::move(previews));
    window.resize(size);
    window.show();

    // Wait for the four cameras, then start a session with one camera on
    // Program and another on Preview.
    for (int wait = 0; wait < 100 && live.cameras().size() < cameraCount; ++wait)
        spin(app, 50ms);
    // The wait lasts up to 100 x 50 ms = 5 s. In the second run the shared discovery may already
    // know the cameras, and then there is no wait at all.
    if (live.cameras().size() < cameraCount) {
        std::printf("the cameras were not heard\n");
        return 1;
    }
    store.createProject(QStringLiteral("Bench"));
    orvo::DirectorWindowState& state = window.state();
    // The cut puts the previewed camera on Program, so the order matters: cam-2 is selected and
    // cut to, and then cam-1 takes the free Preview.
    orvo::director::startSession(state);
    orvo::director::selectPreview(state, cameraID(1));
    orvo::director::perform(state, orvo::DirectorTransition::cut);
    orvo::director::selectPreview(state, cameraID(0));
    // Events queued by the session's changes are handled before the store is asked for more
    // streams.
    spin(app, 200ms);
    QSet<QString> all;
    for (int index = 0; index < cameraCount; ++index)
        all.insert(cameraID(index));
    previewStore->select(all);
    // Connecting and the first frames fall into these two seconds and so stay out of the
    // measurement.
    spin(app, 2000ms);
    if (previewStore->wallFrames().size() != cameraCount || previewStore->selectedFrames().size() != cameraCount) {
        std::printf("streams did not start: %lld wall, %lld selected\n",
            static_cast<long long>(previewStore->wallFrames().size()),
            static_cast<long long>(previewStore->selectedFrames().size()));
        return 1;
    }

    qint64 wallFrames = 0;
    qint64 selectedFrames = 0;
    qint64 statusChanges = 0;
    // Connected for this run only: the window goes with it.
    QObject::connect(previewStore, &orvo::PreviewStreamSource::wallFrameChanged, &window, [&] { ++wallFrames; });
    QObject::connect(
        previewStore, &orvo::PreviewStreamSource::selectedFrameChanged, &window, [&] { ++selectedFrames; });
    QObject::connect(&live, &orvo::LiveCameraDiscovery::camerasChanged, &window, [&] { ++statusChanges; });

    orvo::bench::LatenessProbe probe(seconds);
    QElapsedTimer elapsedTimer;
    // RUSAGE_THREAD counts the calling thread, so both readings must be made on the main thread.
    // RUSAGE_SELF covers all threads of this process but not the child with the cameras.
    const double mainBefore = orvo::bench::cpuSeconds(RUSAGE_THREAD);
    const double processBefore = orvo::bench::cpuSeconds(RUSAGE_SELF);
    elapsedTimer.start();
    probe.start();
    spin(app, std::chrono::seconds(seconds));
    probe.stop();
    // Rates use the time that really passed, as a busy event loop can end later than asked.
    const double elapsed = double(elapsedTimer.nsecsElapsed()) / 1e9;
    const double mainCPU = orvo::bench::cpuSeconds(RUSAGE_THREAD) - mainBefore;
    const double processCPU = orvo::bench::cpuSeconds(RUSAGE_SELF) - processBefore;
    // Read before the window closes, so that closing it cannot change the answer.
    const bool stillEight
        = previewStore->wallFrames().size() == cameraCount && previewStore->selectedFrames().size() == cameraCount;
    window.close();
    const auto lateness = probe.summary();

    std::printf("%.1f s, window %dx%d offscreen\n", elapsed, window.width(), window.height());
    // For example, 1440 wall frames in 30 s are 1440 / 30 / 4 = 12.0 fps per stream, the full rate
    // of the plan.
    std::printf("frames reaching the window: %lld wall (%.1f fps per stream), %lld selected (%.1f fps per stream)%s\n",
        static_cast<long long>(wallFrames), double(wallFrames) / elapsed / cameraCount,
        static_cast<long long>(selectedFrames), double(selectedFrames) / elapsed / cameraCount,
        stillEight ? "" : " -- fewer than eight streams at the end");
    // The cameras send 4 x 10 = 40 statuses a second together, the number to hold this rate
    // against.
    std::printf("camera list changes: %lld (%.1f per second)\n", static_cast<long long>(statusChanges),
        double(statusChanges) / elapsed);
    std::printf("main-thread lateness of a 1 ms timer over %zu ticks: p50 %.3f ms, p99 %.3f ms, max %.3f ms\n",
        lateness.ticks, lateness.p50, lateness.p99, lateness.maximum);
    std::printf("main-thread CPU %.2f s = %.1f %% of one core; whole process %.2f s = %.1f %% of one core\n", mainCPU,
        100.0 * mainCPU / elapsed, processCPU, 100.0 * processCPU / elapsed);
    std::fflush(stdout);
    figures = {lateness.p99, 100.0 * mainCPU / elapsed, 100.0 * processCPU / elapsed};
    return stillEight ? 0 : 1;
}

} // namespace

int main(int argc, char** argv)
{
    // Text that is not a number reads as 0 and becomes 1 second.
    const int seconds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 30;

    // Fork before any thread exists.
    int toChild[2];
    int fromChild[2];
    if (::pipe(toChild) != 0 || ::pipe(fromChild) != 0) {
        std::perror("pipe");
        return 1;
    }
    // A forked child keeps only the calling thread, so a lock held by any other thread would stay
    // locked in it for good.
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(toChild[1]);
        ::close(fromChild[0]);
        runCameras(toChild[0], fromChild[1]);
    }
    ::close(toChild[0]);
    ::close(fromChild[1]);

    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    // Like the platform variable above, this must be set before the application object and
    // anything that looks up a standard folder.
    QStandardPaths::setTestModeEnabled(true);
    TracingApplication app(argc, argv);
    QApplication::setStyle(QStringLiteral("Fusion"));
    // A policy stored by an earlier run must not be picked up by this one.
    QSettings().remove(orvo::PreviewPolicySetting::settingsKey);

    orvo::LiveLinkConfig liveConfig;
    // With port 0 the system chooses a free one, which is read back below and passed to the child.
    liveConfig.udpPort = 0;
    liveConfig.allowLoopbackSenders = true;
    // Together with the empty list of probe targets this keeps scans out of the figures: the
    // cameras are found by their datagrams alone.
    liveConfig.firstScanDelay = std::chrono::hours(1);
    liveConfig.probeTargets = [](const QList<orvo::IPv4Link>&) { return QStringList{}; };
    orvo::LiveCameraDiscovery live(liveConfig);
    for (int wait = 0; wait < 100 && !live.isListening(); ++wait)
        spin(app, 20ms);
    const quint16 statusPort = live.boundPort();
    quint16 previewPort = 0;
    // The tests run in order: without a bound port nothing is written, and the read then blocks
    // until the child has answered. Returning here ends the process, which closes the pipe and so
    // ends the child.
    if (statusPort == 0 || ::write(toChild[1], &statusPort, sizeof statusPort) != sizeof statusPort
        || ::read(fromChild[0], &previewPort, sizeof previewPort) != sizeof previewPort || previewPort == 0) {
        std::fprintf(stderr, "the simulated cameras did not start\n");
        return 1;
    }
    const QSize sizes[] = {orvo::DirectorWindow::defaultWindowSize, QSize(2560, 1440)};
    RunFigures figures[2];
    int status = 0;
    // A failed first run stops the loop, so the comparison below never divides by figures that
    // were not measured.
    for (int run = 0; run < 2 && status == 0; ++run) {
        std::printf("\n-- window %dx%d --\n", sizes[run].width(), sizes[run].height());
        status = runWindow(app, live, previewPort, seconds, sizes[run], figures[run]);
    }
    if (status == 0) {
        // Each factor is the large window over the reference: a p99 of 6 ms against 4 ms prints
        // x1.50.
        std::printf("\n%dx%d against %dx%d: main-thread p99 %.3f ms against %.3f ms (x%.2f); main-thread CPU %.1f %% "
                    "against %.1f %% (x%.2f); process CPU %.1f %% against %.1f %% (x%.2f)\n",
            sizes[1].width(), sizes[1].height(), sizes[0].width(), sizes[0].height(), figures[1].p99, figures[0].p99,
            figures[1].p99 / figures[0].p99, figures[1].mainShare, figures[0].mainShare,
            figures[1].mainShare / figures[0].mainShare, figures[1].processShare, figures[0].processShare,
            figures[1].processShare / figures[0].processShare);
    }
    ::close(toChild[1]);
    ::waitpid(child, nullptr, 0);
    // The pipe had to be closed before the wait: the child leaves only at end of file, so the
    // opposite order would have both processes waiting for each other.
    return status;
}
