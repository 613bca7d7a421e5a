/*
 * Tests LivePreviewStore in two ways. The fixture tests pass it a run factory that merely collects
 * the started runs, so the test itself plays the camera side: it waits for a run, delivers
 * numbered frames or an end to it, often from a worker thread, and then lets the main thread's
 * event loop turn until the store's maps show the result. The end-to-end tests leave the default
 * runs in place and point the store at simulated servers on loopback addresses, then judge it by
 * frames, error texts and the requests the servers counted. Outcomes arrive asynchronously, so
 * most checks follow a bounded wait.
 */
#include "ManualClock.h"
#include "PreviewCameraFixture.h"
#include "PreviewServer.h"
#include "live/LivePreviewStore.h"
#include "support/EventLoop.h"
#include "support/Printing.h"

#include <QCoreApplication>
#include <QThread>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <mutex>
#include <thread>

namespace orvo {
namespace {

using namespace std::chrono_literals;
using camerasim::PreviewFault;
using camerasim::PreviewFaultScope;
using camerasim::PreviewServer;
using camerasim::PreviewServerPlan;
using Kind = ORVOPreviewError::Kind;
using Transport = ORVOPreviewClient::Transport;

// Counts a signal's emissions and keeps their camera ids.
struct Emissions {
    QStringList cameraIDs;
    int count = 0;
};

// The source is also the context object, so the connection ends with it. The lambda shares
// ownership of the counters, which keeps them valid however long the source or the caller's
// pointer lives.
template <typename Signal>
std::shared_ptr<Emissions> record(PreviewStreamSource& source, Signal signal)
{
    auto emissions = std::make_shared<Emissions>();
    QObject::connect(&source, signal, &source, [emissions](auto... arguments) {
        ++emissions->count;
        // A signal with one argument has that argument kept as a camera id; one with none or
        // several is only counted.
        if constexpr (sizeof...(arguments) == 1) {
            (emissions->cameraIDs.append(arguments), ...);
        }
    });
    return emissions;
}

// Runs the store starts, kept for the test to play.
class FakeRuns {
public:
    PreviewRunFactory factory()
    {
        // The factory captures this object, so it must outlive the store that uses it. A run is
        // just kept, not executed: it neither delivers nor ends until the test makes it. The lock
        // is needed because the store may call the factory from its own thread while the test
        // reads the list.
        return [this](std::shared_ptr<PreviewRun> run) {
            const std::lock_guard lock(m_mutex);
            m_runs.append(std::move(run));
        };
    }

    QList<std::shared_ptr<PreviewRun>> runs() const
    {
        // Hands out a copy taken under the lock, so callers can walk it while further runs are
        // being added.
        const std::lock_guard lock(m_mutex);
        return m_runs;
    }

    // The latest run of a stream, once the store has started one.
    std::shared_ptr<PreviewRun> waitFor(const QString& camera, ORVOPreviewProfile profile, qsizetype nth = 1) const
    {
        // Stays null if the wait gives up, which is why callers assert the result before using it.
        std::shared_ptr<PreviewRun> found;
        test::waitUntil([&] {
            // Each poll walks the whole list again, so the count must restart at zero.
            qsizetype seen = 0;
            for (const auto& run : runs()) {
                // The increment comes last in the condition, so only runs of this camera and
                // profile are counted. With nth = 2, the first match raises seen to 1 and is
                // passed over, and the second becomes the result. Ended runs stay in the list and
                // still count.
                if (run->cameraID() == camera && run->profile() == profile && ++seen == nth) {
                    found = run;
                }
            }
            return found != nullptr;
        });
        return found;
    }

private:
    mutable std::mutex m_mutex;
    QList<std::shared_ptr<PreviewRun>> m_runs;
};

// Hides a number in the colour so that a frame can be recognised after its trip through the store.
// 2000 is 0x0007D0, giving red 0, green 7 and blue 208. Only 24 bits survive, so numbers must lie
// between 0 and 0xFFFFFF.
QImage numbered(int number)
{
    QImage image(8, 8, QImage::Format_RGB32);
    image.fill(QColor::fromRgb(QRgb(0xFF000000U | quint32(number))));
    return image;
}

// Undoes numbered() by masking off the opaque alpha byte; all pixels are alike, so the first one
// is enough.
int numberOf(const QImage& image)
{
    return int(image.pixel(0, 0) & 0xFFFFFF);
}

// The clock and the runs are fixture members, so they are destroyed after a store that is local to
// a test body. The configuration refers to both and relies on that order.
class LivePreviewStoreTest : public ::testing::Test {
protected:
    LivePreviewConfig fakeConfig()
    {
        LivePreviewConfig config;
        config.clock = clock.clock();
        config.runFactory = runs.factory();
        return config;
    }

    // Moves only through advance(), so times the store takes from it can be compared for equality.
    test::ManualClock clock{QDateTime::currentDateTimeUtc()};
    FakeRuns runs;
};

TEST_F(LivePreviewStoreTest, FramesTextsAndTransportsArePublishedOnTheMainThreadPerCamera)
{
    LivePreviewStore store(fakeConfig());
    const auto wallSpy = record(store, &PreviewStreamSource::wallFrameChanged);
    const auto selectedSpy = record(store, &PreviewStreamSource::selectedFrameChanged);
    const auto errorsSpy = record(store, &PreviewStreamSource::errorsChanged);
    bool offMainThread = false;
    QObject::connect(&store, &PreviewStreamSource::wallFrameChanged, &store,
        [&] { offMainThread |= QThread::currentThread() != QCoreApplication::instance()->thread(); });

    const QList<LiveCamera> cameras{
        previewtest::liveCamera("a", "127.0.0.2", clock.now()), previewtest::liveCamera("b", "127.0.0.3", clock.now())};
    // Selecting before the start means b's selected stream is among the first runs, while a has a
    // wall stream only.
    store.select({"b"});
    store.start(cameras);
    const auto aWall = runs.waitFor("a", ORVOPreviewProfile::wall);
    const auto bSelected = runs.waitFor("b", ORVOPreviewProfile::selected);
    ASSERT_TRUE(aWall && bSelected);
    EXPECT_EQ(aWall->host(), "127.0.0.2");
    EXPECT_FALSE(aWall->preferLegacy());

    // Reports from a foreign thread, so the results have to cross over to the main thread before
    // the getters show them.
    std::thread worker([&] {
        aWall->deliver(numbered(7), Transport::persistent);
        bSelected->end(ORVOPreviewError(Kind::invalidLength));
    });
    worker.join();
    ASSERT_TRUE(test::waitUntil([&] { return store.errors().contains("b"); }));
    // Not waited for separately: the frame was delivered before b's error, so the test expects it
    // to be visible no later than the error.
    ASSERT_TRUE(store.wallFrames().contains("a"));
    EXPECT_EQ(numberOf(store.wallFrames().value("a")), 7);
    EXPECT_EQ(store.wallTransports().value("a"), Transport::persistent);
    EXPECT_EQ(store.frameTimes().value("a"), clock.now());
    EXPECT_EQ(store.errors().value("b"), "Preview frame size was rejected");
    EXPECT_TRUE(store.selectedFrames().isEmpty());
    EXPECT_EQ(wallSpy->count, 1);
    EXPECT_EQ(wallSpy->cameraIDs, QStringList{"a"});
    EXPECT_EQ(selectedSpy->count, 0);
    EXPECT_GE(errorsSpy->count, 1);
    EXPECT_FALSE(offMainThread);

    // A legacy frame of b's restarted selected stream clears b's text.
    clock.advance(500ms);
    // The same cameras are handed in again after the clock has moved, and b's ended selected
    // stream gets a new run. It is the second match in the list, since the first run is still kept
    // there.
    store.update(cameras);
    const auto bSelectedAgain = runs.waitFor("b", ORVOPreviewProfile::selected, 2);
    ASSERT_TRUE(bSelectedAgain);
    bSelectedAgain->deliver(numbered(9), Transport::legacy);
    ASSERT_TRUE(test::waitUntil([&] { return store.selectedFrames().contains("b"); }));
    EXPECT_FALSE(store.errors().contains("b"));
    EXPECT_EQ(store.selectedTransports().value("b"), Transport::legacy);
    // The failed first run emitted nothing here, so the single emission belongs to the legacy
    // frame.
    EXPECT_EQ(selectedSpy->count, 1);
}

// Shows that frames waiting for the main thread replace one another instead of queuing up.
TEST_F(LivePreviewStoreTest, ABusyMainThreadReceivesOnlyTheLatestFrameOfEachStream)
{
    LivePreviewStore store(fakeConfig());
    const auto wallSpy = record(store, &PreviewStreamSource::wallFrameChanged);
    const QList<LiveCamera> cameras{previewtest::liveCamera("a", "127.0.0.2", clock.now())};
    store.start(cameras);
    const auto run = runs.waitFor("a", ORVOPreviewProfile::wall);
    ASSERT_TRUE(run);

    // The main thread handles no event while 2,000 frames arrive and the
    // state thread takes them all, up to the run's end (which withdraws it).
    constexpr int frames = 2000;
    std::thread worker([&] {
        for (int number = 1; number <= frames; ++number) {
            run->deliver(numbered(number), Transport::persistent);
        }
        run->end(Transport::persistent);
    });
    worker.join();
    // Sleeps instead of calling waitUntil, which would let the main thread handle events and
    // publish an early frame. The run ceases to be current once its end has been taken, and that
    // end was reported after the last frame.
    while (run->isCurrent()) {
        std::this_thread::sleep_for(1ms);
    }
    ASSERT_TRUE(test::waitUntil([&] { return store.wallFrames().contains("a"); }));
    // Gives a surplus repaint time to show up; without this pause the count of one could be read
    // too early.
    test::spin(50ms);
    // Only the latest frame waited for the main thread: one repaint.
    EXPECT_EQ(numberOf(store.wallFrames().value("a")), frames);
    EXPECT_EQ(wallSpy->count, 1);
}

TEST_F(LivePreviewStoreTest, StopWithdrawsTheRunsAndStartBeginsNewOnesAtOnce)
{
    LivePreviewStore store(fakeConfig());
    const QList<LiveCamera> cameras{previewtest::liveCamera("a", "127.0.0.2", clock.now())};
    store.start(cameras);
    const auto first = runs.waitFor("a", ORVOPreviewProfile::wall);
    ASSERT_TRUE(first);
    first->deliver(numbered(1), Transport::persistent);
    ASSERT_TRUE(test::waitUntil([&] { return store.wallFrames().contains("a"); }));

    store.stop();
    // stop() does not promise that the withdrawal is visible when it returns, so this is waited
    // for.
    ASSERT_TRUE(test::waitUntil([&] { return !first->isCurrent(); }));
    store.start(cameras);
    // The manual clock stands still throughout this test, so a restart that depended on its time
    // passing would never produce this second run.
    const auto second = runs.waitFor("a", ORVOPreviewProfile::wall, 2);
    ASSERT_TRUE(second);
    EXPECT_TRUE(second->isCurrent());

    // What the old run still reports is dropped.
    first->deliver(numbered(2), Transport::legacy);
    first->end(ORVOPreviewError(Kind::transportFailed));
    second->deliver(numbered(3), Transport::persistent);
    ASSERT_TRUE(test::waitUntil([&] { return numberOf(store.wallFrames().value("a")) == 3; }));
    EXPECT_EQ(store.wallTransports().value("a"), Transport::persistent);
    EXPECT_FALSE(store.errors().contains("a"));
    // The late failure of the first run must not have caused a third one.
    EXPECT_EQ(runs.runs().size(), 2);
}

// The test and the fake keep shared ownership of the run, so it can still be called after the
// store is gone.
TEST_F(LivePreviewStoreTest, RunsThatOutliveTheirStoreAreWithdrawnAndReportToNobody)
{
    auto store = std::make_unique<LivePreviewStore>(fakeConfig());
    store->start({previewtest::liveCamera("a", "127.0.0.2", clock.now())});
    const auto run = runs.waitFor("a", ORVOPreviewProfile::wall);
    ASSERT_TRUE(run);
    store.reset();
    // Checked without waiting, unlike after stop(): the destructor must have withdrawn the run
    // before it returns.
    EXPECT_FALSE(run->isCurrent());
    std::thread worker([&] {
        run->deliver(numbered(1), Transport::persistent);
        run->end(ORVOPreviewError(Kind::transportFailed));
    });
    worker.join();
    // Lets the event loop turn, so that anything the late reports might have posted is handled
    // within this test.
    test::spin(20ms);
}

// Simulated cameras, each on its own loopback address, all on one port (the
// store reaches every camera on the same port, as on a real network).
class SimulatedCameras {
public:
    explicit SimulatedCameras(const QList<std::pair<QString, PreviewServerPlan>>& cameras)
    {
        // A port that is free on one address may be taken on another, so the whole set is tried up
        // to 20 times. After the last failure the list is empty and the port is 0, which the tests
        // assert against.
        for (int attempt = 0; attempt < 20 && m_servers.empty(); ++attempt) {
            try {
                for (const auto& [address, plan] : cameras) {
                    m_servers.push_back(std::make_unique<PreviewServer>(address, plan, m_port));
                    // The first server is created with port 0 and reports the port it got; the
                    // others are then created with that same number on their own addresses.
                    m_port = m_servers.front()->port();
                }
            } catch (const std::runtime_error&) {
                // Drops the servers already made and forgets the port, so the next attempt begins
                // with a fresh one instead of the number that just failed.
                m_servers.clear();
                m_port = 0;
            }
        }
    }

    quint16 port() const { return m_port; }
    PreviewServer& operator[](size_t index) { return *m_servers.at(index); }

private:
    quint16 m_port = 0;
    std::vector<std::unique_ptr<PreviewServer>> m_servers;
};

// The two profiles have different sizes, so a test can tell from a frame's size which stream it
// came from.
PreviewServerPlan smallPlan(PreviewFault fault = PreviewFault::none)
{
    PreviewServerPlan plan;
    plan.wallSize = {160, 90};
    plan.selectedSize = {320, 180};
    plan.wallFPS = 30;
    plan.selectedFPS = 30;
    plan.fault = fault;
    return plan;
}

// Leaves the clock and the run factory at their defaults. The short time-outs let an unresponsive
// camera fail well within the tests' waits.
LivePreviewConfig realConfig(quint16 port)
{
    LivePreviewConfig config;
    config.port = port;
    config.client.persistentTimeout = 400ms;
    config.client.singleFrameTimeout = 400ms;
    return config;
}

QList<quint8> modesOf(const PreviewServer& server)
{
    return server.requestModes();
}

TEST(LivePreviewStoreEndToEnd, SimulatedCamerasFillFramesTransportsAndErrors)
{
    SimulatedCameras cameras({
        {"127.13.2.1", smallPlan()},
        {"127.13.2.2", smallPlan(PreviewFault::persistentRefused)},
        {"127.13.2.3", smallPlan(PreviewFault::decompressionBomb)},
    });
    ASSERT_NE(cameras.port(), 0);
    const QDateTime now = QDateTime::currentDateTimeUtc();
    // d has no preview service at all: its connections are refused.
    const QList<LiveCamera> list{previewtest::liveCamera("a", "127.13.2.1", now, -60),
        previewtest::liveCamera("b", "127.13.2.2", now, -60), previewtest::liveCamera("c", "127.13.2.3", now, -60),
        previewtest::liveCamera("d", "127.13.2.4", now, -60)};

    LivePreviewStore store(realConfig(cameras.port()));
    // c and d are left unselected, so only their wall streams can produce the expected errors.
    store.select({"a", "b"});
    store.start(list);

    ASSERT_TRUE(test::waitUntil(
        [&] {
            return store.wallFrames().contains("a") && store.selectedFrames().contains("a")
                && store.wallFrames().contains("b") && store.selectedFrames().contains("b")
                && store.errors().contains("c") && store.errors().contains("d");
        },
        10s));
    EXPECT_EQ(store.wallFrames().value("a").size(), QSize(160, 90));
    EXPECT_EQ(store.selectedFrames().value("a").size(), QSize(320, 180));
    EXPECT_EQ(store.wallTransports().value("a"), Transport::persistent);
    EXPECT_EQ(store.selectedTransports().value("a"), Transport::persistent);
    EXPECT_EQ(store.wallTransports().value("b"), Transport::legacy);
    EXPECT_EQ(store.selectedTransports().value("b"), Transport::legacy);
    EXPECT_EQ(store.errors().value("c"), "Preview frame was not a valid JPEG");
    EXPECT_EQ(store.errors().value("d"), "Preview connection failed");
    EXPECT_FALSE(store.errors().contains("a"));
    EXPECT_FALSE(store.errors().contains("b"));

    // The refusing camera: the first run falls back, and while the
    // preference holds every run is one single-frame request.
    ASSERT_TRUE(test::waitUntil([&] { return modesOf(cameras[1]).count(1) >= 4; }, 10s));
    QList<quint8> wallModes;
    for (const quint8 mode : modesOf(cameras[1])) {
        // Requests of b's selected stream arrive in between in no fixed order, so they are
        // filtered out before the sequence is compared.
        if (mode == 1 || mode == 4) {
            wallModes.append(mode);
        }
    }
    EXPECT_EQ(wallModes.mid(0, 4), QList<quint8>({4, 1, 1, 1}));
    // a streams on one connection per profile.
    QList<quint8> aModes = modesOf(cameras[0]);
    // The wall and selected connections race each other, so the modes are sorted to make the
    // comparison independent of which came first.
    std::sort(aModes.begin(), aModes.end());
    EXPECT_EQ(aModes, QList<quint8>({4, 5}));
    for (const QByteArray& bytes : cameras[0].requests()) {
        EXPECT_EQ(bytes.size(), 1);
    }

    // Deselecting a keeps its last selected frame; its selected stream ends.
    store.select({"b"});
    // a had two connections open, one per profile; the one that remains is its wall stream.
    ASSERT_TRUE(test::waitUntil([&] { return cameras[0].openConnections() == 1; }, 30s));
    EXPECT_TRUE(store.selectedFrames().contains("a"));
}

TEST(LivePreviewStoreEndToEnd, StopAndDestructionReturnAtOnceAndBlockedRunsHangUpWithoutWaitingForTheirTimeOut)
{
    // Runs blocked on silent cameras would only end by themselves after a
    // minute; everything below must happen well before that, however busy
    // the machine is.
    constexpr auto blockedRunTimeout = 60s;
    // Far below the 60 s time-out, so a connection that closes within this limit was closed by the
    // withdrawal and not by the time-out.
    constexpr auto wellBeforeTheTimeOut = 20s;
    PreviewServerPlan silent = smallPlan(PreviewFault::silentBeforeFirstFrame);
    SimulatedCameras cameras({{"127.13.3.1", silent}, {"127.13.3.2", silent}});
    ASSERT_NE(cameras.port(), 0);
    const QDateTime now = QDateTime::currentDateTimeUtc();
    const QList<LiveCamera> list{
        previewtest::liveCamera("a", "127.13.3.1", now, -60), previewtest::liveCamera("b", "127.13.3.2", now, -60)};
    LivePreviewConfig config = realConfig(cameras.port());
    config.client.persistentTimeout = blockedRunTimeout;
    config.client.singleFrameTimeout = blockedRunTimeout;

    auto store = std::make_unique<LivePreviewStore>(config);
    store->select({"a"});
    store->start(list);
    // a is selected and therefore makes two requests, b just one. Waiting for them ensures that
    // the runs are already blocked on a silent camera when stop() is called.
    ASSERT_TRUE(cameras[0].waitForRequests(2));
    ASSERT_TRUE(cameras[1].waitForRequests(1));

    auto started = std::chrono::steady_clock::now();
    store->stop();
    EXPECT_TRUE(test::waitUntil([&] { return cameras[0].openConnections() == 0; }, wellBeforeTheTimeOut))
        << "a withdrawn run kept its connection";
    EXPECT_LT(std::chrono::steady_clock::now() - started, wellBeforeTheTimeOut);
    // Stopped runs made no fallback request.
    EXPECT_EQ(cameras[0].requestModes().size(), 2);

    store->start(list);
    // The servers count requests over their whole life, so b's second one comes from the restarted
    // store.
    ASSERT_TRUE(cameras[1].waitForRequests(2));
    started = std::chrono::steady_clock::now();
    store.reset();
    // Measures the destructor by itself, before the wait for the connections adds to the elapsed
    // time.
    EXPECT_LT(std::chrono::steady_clock::now() - started, wellBeforeTheTimeOut);
    EXPECT_TRUE(test::waitUntil(
        [&] { return cameras[0].openConnections() == 0 && cameras[1].openConnections() == 0; }, wellBeforeTheTimeOut));
    EXPECT_LT(std::chrono::steady_clock::now() - started, wellBeforeTheTimeOut);
}

} // namespace
} // namespace orvo
