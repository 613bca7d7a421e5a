#include "ShellTestSupport.h"

#include "CameraSimulator.h"
#include "PhoneSimulator.h"
#include "PreviewServer.h"
#include "app/widgets/library/LibraryWindow.h"
#include "director/widgets/DirectorWindow.h"
#include "export/DriftEngine.h"
#include "live/LiveCameraDiscovery.h"
#include "live/PreviewStreamSource.h"
#include "store/AppStore.h"
#include "support/AwaitInTest.h"
#include "support/EventLoop.h"
#include "support/TestEnvironment.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonDocument>
#include <QProcess>
#include <QTemporaryDir>
#include <QThreadPool>
#include <QXmlStreamReader>

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <vector>

using namespace orvo;
using namespace orvo::test;
using namespace std::chrono_literals;

namespace {

// Cameras on their own loopback addresses: some stream previews and send
// their status to the live link, one never speaks and lets identity probes
// hang. All of them answer on one TCP port, as phones do.
struct CameraRig {
    camerasim::CameraSimulator streaming;
    camerasim::CameraSimulator silent;
    // Held by pointer because the request handlers keep the address of their server, which must
    // not move when the vector grows.
    std::vector<std::unique_ptr<camerasim::PreviewServer>> previews;
    // Known once the stalled camera has bound its port; the streaming cameras then ask for the
    // same number on their own addresses.
    quint16 tcpPort = 0;
    QString stalledHost = QStringLiteral("127.17.6.20");

    // The stalled camera is added first: it asks for port 0, and the port it reports becomes the
    // common one.
    CameraRig()
    {
        camerasim::SimulatedCameraConfig config;
        config.address = stalledHost;
        config.udpPort = 0;
        config.tcpPort = 0;
        config.id = QStringLiteral("stalled");
        config.identity.mode = camerasim::IdentityScript::Mode::stall;
        tcpPort = silent.addCamera(config).tcpPort();
    }

    // liveUDPPort is the port the app's live link is bound to, so the app must be listening before
    // a camera is added. The id serves as the name too.
    void addStreamingCamera(const QString& address, const QString& id, quint16 liveUDPPort)
    {
        camerasim::SimulatedCameraConfig config;
        config.address = address;
        config.udpPort = 0;
        config.destinationPort = liveUDPPort;
        config.tcpPort = tcpPort;
        config.id = id;
        config.name = id;
        camerasim::SimulatedCamera& camera = streaming.addCamera(config);
        // This server has no listener of its own; its connections come in through the camera's TCP
        // port and are handed over by the handler below.
        auto& server = previews.emplace_back(
            std::make_unique<camerasim::PreviewServer>(camerasim::PreviewServer::WithoutListener{}));
        // release() gives up the descriptor, so from here the server owns the connection and it is
        // not closed when the handler returns.
        camera.setPreviewRequestHandler(
            [server = server.get()](UniqueFd connection, quint8 byte) { server->adopt(connection.release(), byte); });
    }

    int openPreviewConnections() const
    {
        int open = 0;
        for (const auto& server : previews)
            open += server->openConnections();
        return open;
    }

    // Looks at the stalled camera's requests only, so probes that reach the streaming cameras do
    // not count.
    bool probeArrived() const
    {
        for (const camerasim::RecordedCameraRequest& request : silent.requests())
            if (request.kind == camerasim::RecordedCameraRequest::Kind::identityProbe)
                return true;
        return false;
    }
};

TEST(ShellShutdown, GoingAwayWithStreamsAProbeAndAHeldPhoneRequestIsPromptAndLeavesTheLibraryWhole)
{
    CameraRig cameras;
    ShellWorld world;
    world.liveLink.cameraTCPPort = cameras.tcpPort;
    world.liveLink.probeTimeout = std::chrono::hours(1);
    world.liveLink.probeTargets = [host = cameras.stalledHost](const QList<IPv4Link>&) { return QStringList{host}; };
    world.previews.port = cameras.tcpPort;
    auto app = world.makeApp();
    app->openWindow(QStringLiteral("library"));

    const quint16 livePort = app->liveDiscovery().boundPort();
    cameras.addStreamingCamera(QStringLiteral("127.17.6.10"), QStringLiteral("cam-a"), livePort);
    cameras.addStreamingCamera(QStringLiteral("127.17.6.11"), QStringLiteral("cam-b"), livePort);
    cameras.streaming.startSending(100ms);
    auto* director = qobject_cast<DirectorWindow*>(app->openWindow(QStringLiteral("director")));
    ASSERT_NE(director, nullptr);
    const PreviewStreamSource& previews = director->state().previews();
    ASSERT_TRUE(waitUntil([&] { return previews.wallFrames().size() == 2; }, 10s)) << "both cameras stream";

    // An identity probe that the camera never answers.
    app->liveDiscovery().rescan();
    ASSERT_TRUE(waitUntil([&] { return cameras.probeArrived(); }));

    // A paired phone that holds the reply to a download's first range.
    phonesim::PhoneSimulatorConfig phoneConfig;
    phoneConfig.address = QStringLiteral("127.17.6.30");
    phonesim::PhoneSimulator phone(phoneConfig);
    phone.addClip(phonesim::SimulatedClip::generated(QStringLiteral("A001.mov"), 300 * 1024, 7));
    AppStore& store = app->store();
    ASSERT_TRUE(await(store.pairAndConnect(phone.discoveredDevice(), QStringLiteral("123456"), true)))
        << store.errorMessage().value_or(QString()).toStdString();
    ASSERT_TRUE(store.selectedProject().has_value());
    store.setSelectedTakeID(store.selectedProject()->takes.value(0).id);
    phone.setReplyFault(phonesim::Route::file, phonesim::ReplyFault{.hold = true});
    QCoro::Task<> downloading = store.downloadSelectedTake();
    ASSERT_TRUE(phone.waitForHeld(1, 30s));
    ASSERT_GT(cameras.openPreviewConnections(), 0);

    // What main does after its event loop ends: neither the stalled probe
    // (an hour), nor the held reply (half a minute of silence before the
    // client gives up), nor a preview stream may hold it up. The shortest
    // of these is the half minute; all of it must be over well before.
    constexpr auto wellBeforeTheClientGivesUp = 15s;
    const auto started = std::chrono::steady_clock::now();
    app.reset();
    EXPECT_LT(std::chrono::steady_clock::now() - started, wellBeforeTheClientGivesUp);

    // The held request was cut off rather than left to time out, and every
    // preview connection closed.
    EXPECT_TRUE(waitUntil([&] { return phone.heldCount() == 0; }, wellBeforeTheClientGivesUp));
    EXPECT_TRUE(waitUntil([&] { return cameras.openPreviewConnections() == 0; }, wellBeforeTheClientGivesUp));
    EXPECT_LT(std::chrono::steady_clock::now() - started, wellBeforeTheClientGivesUp);

    // The library on disk is whole: the paired phone's take is there, its
    // clip not downloaded.
    AppStore reopened(world.folders.storage(), world.folders.recordings(), LibraryFolders::pinnedServices());
    EXPECT_EQ(reopened.errorMessage(), std::nullopt);
    ASSERT_EQ(reopened.library().projects.size(), 1);
    ASSERT_EQ(reopened.library().projects[0].takes.size(), 1);
    EXPECT_EQ(reopened.library().projects[0].takes[0].clips.value(0).localPath, std::nullopt);
}

// A second of 1080p raw video: large enough that checking and hashing it
// outlasts closing the window that started its export.
QString makeLargeClip(const QString& folder)
{
    QDir().mkpath(folder);
    const QString path = folder + QStringLiteral("/A001.mov");
    QByteArray output;
    // A yuv420p frame of 1920 by 1080 takes 1920 * 1080 * 1.5 = 3,110,400 bytes, so the 30 frames
    // come to about 93 MB. With -nostdin ffmpeg leaves the test's input alone, and at this log
    // level the output holds only errors, which the check below prints.
    const int status
        = runProgram({QStringLiteral("ffmpeg"), QStringLiteral("-nostdin"), QStringLiteral("-loglevel"),
                         QStringLiteral("error"), QStringLiteral("-y"), QStringLiteral("-f"), QStringLiteral("lavfi"),
                         QStringLiteral("-i"), QStringLiteral("testsrc2=size=1920x1080:rate=30"), QStringLiteral("-t"),
                         QStringLiteral("1"), QStringLiteral("-c:v"), QStringLiteral("rawvideo"),
                         QStringLiteral("-pix_fmt"), QStringLiteral("yuv420p"), path},
            &output);
    // EXPECT and not ASSERT, as ASSERT returns without a value and does not compile in a function
    // that returns a string. The path is returned even when ffmpeg failed.
    EXPECT_EQ(status, 0) << output.toStdString();
    return path;
}

// Starts an export through the library window, destroys the app while a pool thread still works on
// it, and then reads the package at once. No event loop runs in between, so the files must be
// finished by the time reset() returns.
TEST(ShellShutdown, AnExportRunningWhenTheAppGoesIsWrittenWhole)
{
    QTemporaryDir media;
    const QString path = makeLargeClip(media.path());
    // The path and the digest belong to a real file, so the take has its media on this computer
    // and the export has something to hash.
    ORVOClip clip{.id = QStringLiteral("c1"),
        .cameraId = QStringLiteral("cam-a"),
        .fileName = QStringLiteral("A001.mov"),
        .localPath = path,
        .sha256 = DriftEngine::sha256(path),
        .mediaKind = QStringLiteral("video")};
    ORVOTake take{.id = QStringLiteral("t1"), .referenceCameraId = QStringLiteral("cam-a"), .clips = {clip}};
    ShellWorld world(ORVOLibrary{{project(QStringLiteral("p1"), QStringLiteral("Harbour"), {take})}});
    const QString parent = world.folders.root() + QStringLiteral("/exports");
    QDir().mkpath(parent);
    // Answers at once with the folder, in place of ShellWorld's chooser that does nothing. It must
    // be set before makeApp, because factories() copies the choosers.
    world.choosers.chooseExportFolder = [parent](QWidget*, LibraryFileChoosers::Done done) { done(parent); };
    auto app = world.makeApp();
    auto* library = qobject_cast<LibraryWindow*>(app->openWindow(QStringLiteral("library")));
    ASSERT_NE(library, nullptr);
    // Nothing here has chosen a take, so the selection must come from opening the library.
    ASSERT_EQ(app->store().selectedTakeID(), QStringLiteral("t1"));

    library->chooseExportFolder();
    // The chooser answered within the call, so the export has begun by the time chooseExportFolder
    // returns.
    ASSERT_TRUE(app->store().isBusy());
    // If the export had already finished, the rest would prove nothing about shutting down; a
    // faster machine may need a larger clip.
    ASSERT_GT(QThreadPool::globalInstance()->activeThreadCount(), 0) << "the export should still be running";
    app.reset();

    // Once the application is gone the package is complete.
    const QStringList made = QDir(parent).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    // Exactly one folder: a second one left beside the package would fail here as well.
    ASSERT_EQ(made.size(), 1);
    const QDir package(parent + QLatin1Char('/') + made[0]);
    EXPECT_EQ(package.entryList(QDir::Files, QDir::Name),
        QStringList({QStringLiteral("alignment-report.json"), QStringLiteral("source-manifest.json"),
            QStringLiteral("timeline.fcpxml")}));
    QFile timeline(package.filePath(QStringLiteral("timeline.fcpxml")));
    ASSERT_TRUE(timeline.open(QIODevice::ReadOnly));
    QXmlStreamReader xml(&timeline);
    // atEnd() also turns true on an error, so a document that was cut short ends the loop and is
    // caught by hasError().
    while (!xml.atEnd())
        xml.readNext();
    EXPECT_FALSE(xml.hasError()) << xml.errorString().toStdString();
    for (const char* name : {"alignment-report.json", "source-manifest.json"}) {
        QFile file(package.filePath(QString::fromLatin1(name)));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        // fromJson returns a null document for text that does not parse, and isObject() is false
        // for that.
        EXPECT_TRUE(QJsonDocument::fromJson(file.readAll()).isObject()) << name;
    }
}

TEST(ShellShutdown, TheProgramQuitsOnTerminationWithPreviewsStreamingAndExitsZero)
{
    ORVO_REQUIRE_NAMESPACES();
    const QString app = builtProgram(QStringLiteral("bin/orvo-desktop"));
    const QString sim = builtProgram(QStringLiteral("tools/camera-sim/orvo-camera-sim"));
    ASSERT_TRUE(QFileInfo(app).isExecutable()) << app.toStdString();
    ASSERT_TRUE(QFileInfo(sim).isExecutable()) << sim.toStdString();

    // Network and process namespaces of its own: only loopback, so that the
    // program's scans reach nothing outside this machine and its ports are
    // its own; the cameras stream from inside it. The shell is the
    // namespace's first process, so whatever becomes of the test, everything
    // in it ends with the shell. A line on its input stands for the session
    // telling the program to quit.
    QTemporaryDir home;
    const QString script = QStringLiteral("ip link set lo up || exit 90\n"
                                          "\"$1\" --cameras 2 --first-address 127.0.0.10 >/dev/null 2>&1 &\n"
                                          "ORVO_LIVE_ALLOW_LOOPBACK=1 \"$2\" &\n"
                                          "app=$!\n"
                                          "read line\n"
                                          "kill -TERM $app\n"
                                          "wait $app\n");
    QProcessEnvironment environment = programEnvironment(home.path());
    environment.insert(
        QStringLiteral("QT_LOGGING_RULES"), QStringLiteral("orvo.app.debug=true\norvo.director.debug=true"));
    QProcess process;
    process.setProcessEnvironment(environment);
    process.start(QStringLiteral("unshare"),
        {QStringLiteral("--net"), QStringLiteral("--pid"), QStringLiteral("--fork"), QStringLiteral("--kill-child"),
            QStringLiteral("sh"), QStringLiteral("-c"), script, QStringLiteral("sh"), sim, app});
    ASSERT_TRUE(process.waitForStarted(5000));

    QByteArray out;
    QByteArray err;
    const auto readAll = [&] {
        out += process.readAllStandardOutput();
        err += process.readAllStandardError();
    };
    // Running, with both cameras heard and their previews asked for.
    const bool heard = waitUntil(
        [&] {
            process.waitForReadyRead(10);
            readAll();
            return err.contains("Preview set to the first online camera") || process.state() != QProcess::Running;
        },
        60s);
    ASSERT_TRUE(heard && process.state() == QProcess::Running) << err.toStdString();
    spin(1s);

    // Left alone the previews stream for ever: a program that does not quit
    // on the signal is still running long after any machine would have
    // finished quitting.
    process.write("quit\n");
    ASSERT_TRUE(process.waitForFinished(30000)) << "the program did not quit";
    readAll();
    EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(process.exitCode(), 0) << err.toStdString();
    EXPECT_TRUE(err.contains("Quitting on a signal.")) << err.toStdString();
    EXPECT_TRUE(err.contains("window gone; stopping its previews")) << err.toStdString();
}

} // namespace
