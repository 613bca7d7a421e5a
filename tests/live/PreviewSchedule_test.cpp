/*
 * Drives PreviewSchedule through the life of its streams on a hand-moved clock and checks which
 * runs it starts, when it starts them and what it publishes. The schedule calls RecordingEffects,
 * which logs starts and withdrawals and applies posted updates to PreviewMaps. The test plays the
 * engine in return, reporting frames, clean ends and failures for a recorded run. Reports carry
 * that run's own token, so a test can also report for a run that was replaced long ago. Delayed
 * restarts happen in advance(), which must be called for a waiting stream to start again.
 */
#include "ManualClock.h"
#include "PreviewCameraFixture.h"
#include "PreviewMaps.h"
#include "live/PreviewSchedule.h"
#include "support/Printing.h"

#include <gtest/gtest.h>

namespace orvo {
namespace {

using namespace std::chrono_literals;
using Kind = ORVOPreviewError::Kind;
using Transport = ORVOPreviewClient::Transport;
const auto wall = ORVOPreviewProfile::wall;
const auto selected = ORVOPreviewProfile::selected;

// One startRun call as received. Tests keep copies of old entries, because the token is what
// separates two runs of the same stream.
struct Started {
    PreviewStreamKey key;
    QString host;
    quint64 token = 0;
    bool preferLegacy = false;
};

// Stands in for the store's engine: records the runs the schedule starts and
// withdraws, and applies its updates to a set of published maps.
class RecordingEffects final : public PreviewSchedule::Effects {
public:
    void startRun(const PreviewStreamKey& key, const QString& host, quint64 token, bool preferLegacy) override
    {
        started.append({key, host, token, preferLegacy});
    }
    void withdrawRun(quint64 token) override { withdrawn.append(token); }
    // Errors are counted as well as applied, since posting a text that is already shown leaves the
    // maps unchanged. An unchanged count proves that nothing was posted.
    void post(PreviewUpdate update) override
    {
        if (std::holds_alternative<PreviewErrorUpdate>(update)) {
            ++errorUpdates;
        }
        // The type check has to come first, as the update is moved from here. No time is passed,
        // so frame times come from the real clock and not the manual one; the tests compare just
        // their keys.
        maps.apply({std::move(update)});
    }

    QList<Started> started;
    QList<quint64> withdrawn;
    int errorUpdates = 0;
    previewtest::PreviewMaps maps;
};

class PreviewScheduleTest : public ::testing::Test {
protected:
    // A camera that stays online however far the clock moves, unless a test
    // says otherwise: heard "in the future".
    LiveCamera camera(const QString& id, const QString& host, const QString& role = "camera") const
    {
        // An age of -3600 s puts lastSeen 3,600,000 ms after the current manual time.
        return previewtest::liveCamera(id, host, clock.now(), -3600, role);
    }

    // Due restarts are run once, after the whole jump, not at the moments passed on the way. A run
    // started here therefore begins at the new time, so tests of an exact delay stop 1 ms short
    // and then step over it.
    void advance(std::chrono::milliseconds by)
    {
        clock.advance(by);
        schedule.runDueRestarts();
    }

    // The run most recently started for `key`.
    Started lastRun(const PreviewStreamKey& key) const
    {
        // Searches from the newest entry, since a restarted stream has several. With no match the
        // test is marked as failed but continues with an empty run whose token is 0.
        for (auto it = effects.started.crbegin(); it != effects.started.crend(); ++it) {
            if (it->key == key) {
                return *it;
            }
        }
        ADD_FAILURE() << "no run of " << key.cameraID.toStdString();
        return {};
    }

    qsizetype runsOf(const PreviewStreamKey& key) const
    {
        return std::count_if(
            effects.started.cbegin(), effects.started.cend(), [&](const Started& run) { return run.key == key; });
    }

    // Passes the run's own host and token, not the schedule's current ones, so that an outdated
    // run can be reported too.
    void fail(const Started& run, Kind kind = Kind::connectionFailed)
    {
        schedule.finished(run.key, run.host, run.token, ORVOPreviewError(kind));
    }

    void endClean(const Started& run, Transport transport)
    {
        schedule.finished(run.key, run.host, run.token, transport);
    }

    void frame(const Started& run, Transport transport, QSize size = {4, 3})
    {
        QImage image(size, QImage::Format_RGB32);
        image.fill(Qt::gray);
        schedule.frame(run.key, run.token, image, transport);
    }

    // The order of these three members matters: the schedule is built from the clock and the
    // effects, so both must exist before it and outlive it.
    test::ManualClock clock{QDateTime(QDate(2024, 5, 1), QTime(12, 0), Qt::UTC)};
    RecordingEffects effects;
    PreviewSchedule schedule{clock.clock(), effects};
};

TEST_F(PreviewScheduleTest, FailuresBackOffFromHalfASecondToEightAndAFrameResetsTheCount)
{
    const PreviewStreamKey key{"a", wall};
    schedule.start({camera("a", "127.0.0.2")});
    ASSERT_EQ(runsOf(key), 1);

    // The delay doubles with the count: the first failure waits 500 ms, the fifth 500 * 16 = 8000
    // ms. The count stops at 5, so the sixth and seventh failures wait 8000 ms as well.
    const std::chrono::milliseconds delays[] = {500ms, 1000ms, 2000ms, 4000ms, 8000ms, 8000ms, 8000ms};
    int count = 0;
    for (const auto delay : delays) {
        fail(lastRun(key));
        count = std::min(count + 1, 5);
        EXPECT_EQ(schedule.failureCount(key), count);
        const auto runs = runsOf(key);
        advance(delay - 1ms);
        EXPECT_EQ(runsOf(key), runs) << "restarted before " << delay.count() << " ms";
        advance(1ms);
        EXPECT_EQ(runsOf(key), runs + 1) << "not restarted after " << delay.count() << " ms";
    }
    EXPECT_EQ(effects.maps.errors().value("a"), "Preview connection failed");

    // A frame resets the count and removes the text; the next failure waits
    // the shortest delay again.
    frame(lastRun(key), Transport::persistent);
    EXPECT_EQ(schedule.failureCount(key), 0);
    EXPECT_FALSE(effects.maps.errors().contains("a"));
    fail(lastRun(key), Kind::transportFailed);
    EXPECT_EQ(schedule.failureCount(key), 1);
    const auto runs = runsOf(key);
    advance(500ms);
    EXPECT_EQ(runsOf(key), runs + 1);
    // The camera shows a wall frame, so the failure published no text.
    EXPECT_FALSE(effects.maps.errors().contains("a"));
}

TEST_F(PreviewScheduleTest, ReconcileDuringADelayStartsAtOnceAndKeepsTheCount)
{
    const PreviewStreamKey key{"a", wall};
    const QList<LiveCamera> cameras{camera("a", "127.0.0.2")};
    schedule.start(cameras);
    fail(lastRun(key));
    advance(500ms);
    fail(lastRun(key));
    advance(1000ms);
    fail(lastRun(key)); // third: 2 s
    ASSERT_EQ(schedule.failureCount(key), 3);

    const auto runs = runsOf(key);
    // The third failure came at 1.5 s, which makes its restart due at 3.5 s. The reconcile happens
    // at 1.8 s, and the later step of 1700 ms lands exactly on the old due time.
    advance(300ms);
    schedule.update(cameras);
    EXPECT_EQ(runsOf(key), runs + 1);
    EXPECT_EQ(schedule.failureCount(key), 3);

    // The delayed restart finds the stream running and does nothing.
    advance(1700ms);
    EXPECT_EQ(runsOf(key), runs + 1);

    // The next failure is the fourth.
    fail(lastRun(key));
    EXPECT_EQ(schedule.failureCount(key), 4);
    advance(4000ms - 1ms);
    EXPECT_EQ(runsOf(key), runs + 1);
    advance(1ms);
    EXPECT_EQ(runsOf(key), runs + 2);
}

TEST_F(PreviewScheduleTest, ACleanEndRestartsAfterTheProfilesShortDelay)
{
    schedule.select({"a"});
    schedule.start({camera("a", "127.0.0.2")});
    const PreviewStreamKey wallKey{"a", wall};
    const PreviewStreamKey selectedKey{"a", selected};
    ASSERT_EQ(runsOf(wallKey), 1);
    ASSERT_EQ(runsOf(selectedKey), 1);

    endClean(lastRun(wallKey), Transport::legacy);
    endClean(lastRun(selectedKey), Transport::legacy);
    // Both streams ended at the same moment, so one timeline covers both delays: the selected
    // stream returns at 179 + 1 = 180 ms, the wall stream at 180 + 169 + 1 = 350 ms.
    advance(179ms);
    EXPECT_EQ(runsOf(selectedKey), 1);
    advance(1ms);
    EXPECT_EQ(runsOf(selectedKey), 2);
    advance(169ms);
    EXPECT_EQ(runsOf(wallKey), 1);
    advance(1ms);
    EXPECT_EQ(runsOf(wallKey), 2);
}

TEST_F(PreviewScheduleTest, SingleFramePreferenceHoldsThirtySecondsAfterEachSuccessAndEndsWithAPersistentFrame)
{
    const PreviewStreamKey key{"a", wall};
    schedule.start({camera("a", "127.0.0.2")});
    EXPECT_FALSE(lastRun(key).preferLegacy);

    // The fallback succeeded: from now on single frames, 0.35 s apart.
    frame(lastRun(key), Transport::legacy);
    endClean(lastRun(key), Transport::legacy);
    advance(350ms);
    EXPECT_TRUE(lastRun(key).preferLegacy);
    frame(lastRun(key), Transport::legacy);
    endClean(lastRun(key), Transport::legacy); // renewed until 30.35 s

    // Failures meanwhile back off but keep asking for single frames, until
    // 30 s have passed without a success.
    advance(350ms);
    EXPECT_TRUE(lastRun(key).preferLegacy);
    fail(lastRun(key));
    // The run failed at 0.7 s, so this reaches 29.7 s, still before 30.35 s. That failure's wait
    // of 1 s then ends at 30.7 s, when the preference has run out.
    advance(29'000ms);
    EXPECT_TRUE(lastRun(key).preferLegacy);
    fail(lastRun(key));
    advance(1000ms);
    EXPECT_FALSE(lastRun(key).preferLegacy) << "the preference outlived 30 s";

    // A persistent frame removes the preference for good.
    frame(lastRun(key), Transport::legacy);
    endClean(lastRun(key), Transport::legacy);
    advance(350ms);
    ASSERT_TRUE(lastRun(key).preferLegacy);
    fail(lastRun(key));
    advance(500ms);
    frame(lastRun(key), Transport::persistent);
    EXPECT_FALSE(schedule.prefersLegacy(key, "127.0.0.2"));
    // The persistent frame also cleared the failure count, so the wait is 500 ms again. The new
    // run starts 1.35 s after the last single-frame success, so it is the frame and not the
    // passing of time that ended the preference.
    fail(lastRun(key), Kind::transportFailed);
    advance(500ms);
    EXPECT_FALSE(lastRun(key).preferLegacy);
}

TEST_F(PreviewScheduleTest, AHostChangeReplacesBothRunsAtOnceAndIgnoresTheOldPreference)
{
    schedule.select({"a"});
    schedule.start({camera("a", "127.0.0.2")});
    const PreviewStreamKey wallKey{"a", wall};
    const PreviewStreamKey selectedKey{"a", selected};
    // A clean end over the legacy transport is enough to set the preference, even with no frame
    // reported before it.
    endClean(lastRun(wallKey), Transport::legacy);
    advance(350ms);
    const Started oldWall = lastRun(wallKey);
    const Started oldSelected = lastRun(selectedKey);
    ASSERT_TRUE(oldWall.preferLegacy);
    fail(oldSelected);
    advance(100ms); // the selected stream is waiting out its delay

    schedule.update({camera("a", "127.0.0.3")});
    EXPECT_TRUE(effects.withdrawn.contains(oldWall.token));
    EXPECT_EQ(lastRun(wallKey).host, "127.0.0.3");
    EXPECT_FALSE(lastRun(wallKey).preferLegacy);
    EXPECT_EQ(lastRun(selectedKey).host, "127.0.0.3");
    EXPECT_NE(lastRun(selectedKey).token, oldSelected.token);

    // The old runs' ends change nothing.
    const auto runs = effects.started.size();
    const int errors = effects.errorUpdates;
    fail(oldWall);
    endClean(oldSelected, Transport::legacy);
    // Ten seconds is more than the longest delay of 8 s, so a restart planned because of either
    // old report would have shown up by now.
    advance(10'000ms);
    EXPECT_EQ(effects.started.size(), runs);
    EXPECT_EQ(effects.errorUpdates, errors);
    EXPECT_EQ(schedule.activeRun(wallKey)->second, "127.0.0.3");

    // Back on the old host the old preference applies again while it holds.
    schedule.update({camera("a", "127.0.0.2")});
    // The preference was set at 0 s and the clock now reads 0.35 + 0.1 + 10 = 10.45 s, inside the
    // 30 s. It belongs to the host as well as the stream, so the time spent on the other host did
    // not clear it.
    EXPECT_TRUE(lastRun(wallKey).preferLegacy);
}

TEST_F(PreviewScheduleTest, OnlyTheFirstFourEligibleCamerasGetStreams)
{
    QList<LiveCamera> cameras;
    // The ids run against the alphabet to show that roster order decides, not sorting. The
    // director is skipped before the limit is applied and takes up no place, which is why "c"
    // still gets the fourth stream.
    for (const char* id : {"f", "director", "e", "d", "c", "b", "a"}) {
        cameras.append(camera(id, "127.0.0.2", QString(id) == "director" ? "Director" : "camera"));
    }
    schedule.start(cameras);
    QStringList streamed;
    for (const Started& run : effects.started) {
        streamed.append(run.key.cameraID + "/" + rawValue(run.key.profile));
    }
    EXPECT_EQ(streamed, QStringList({"f/wall", "e/wall", "d/wall", "c/wall"}));

    // Of the three ids just "e" is among the four streamed cameras: "b" is the fifth eligible one
    // and the director is not eligible. One selected run joins the four wall runs.
    schedule.select({"b", "e", "director"});
    EXPECT_EQ(effects.started.size(), 5);
    EXPECT_EQ(effects.started.last().key, (PreviewStreamKey{"e", selected}));
    EXPECT_EQ(schedule.activeCount(), 5);
}

TEST_F(PreviewScheduleTest, ACameraLeavingTheRosterLosesBothStreamsAndEveryPublishedEntry)
{
    schedule.select({"a"});
    LiveCamera a = camera("a", "127.0.0.2");
    const LiveCamera b = camera("b", "127.0.0.3");
    schedule.start({a, b});
    frame(lastRun({"a", wall}), Transport::persistent);
    frame(lastRun({"a", selected}), Transport::legacy);
    frame(lastRun({"b", wall}), Transport::persistent);
    fail(lastRun({"a", selected})); // counted; a selected frame is shown, so no text
    ASSERT_EQ(effects.maps.selectedFrames().size(), 1);
    ASSERT_TRUE(effects.maps.errors().isEmpty());

    // The camera stays in the list; having been heard 6.5 s ago is what removes it. Its wall
    // stream is running and its selected stream is waiting for a restart, so both states are
    // covered.
    a.lastSeen = clock.now().addMSecs(-6500);
    schedule.update({a, b});
    EXPECT_FALSE(schedule.activeRun({"a", wall}));
    EXPECT_FALSE(schedule.activeRun({"a", selected}));
    EXPECT_FALSE(schedule.hasFailureCount({"a", wall}));
    EXPECT_TRUE(schedule.activeRun({"b", wall}));
    EXPECT_EQ(effects.maps.wallFrames().keys(), QStringList{"b"});
    EXPECT_TRUE(effects.maps.selectedFrames().isEmpty());
    EXPECT_TRUE(effects.maps.selectedTransports().isEmpty());
    EXPECT_EQ(effects.maps.frameTimes().keys(), QStringList{"b"});
    EXPECT_EQ(effects.maps.wallTransports().keys(), QStringList{"b"});
}

TEST_F(PreviewScheduleTest, DeselectingStopsTheSelectedStreamButKeepsItsLastFrame)
{
    schedule.select({"a"});
    schedule.start({camera("a", "127.0.0.2")});
    const Started selectedRun = lastRun({"a", selected});
    frame(selectedRun, Transport::persistent);

    schedule.select({});
    EXPECT_TRUE(effects.withdrawn.contains(selectedRun.token));
    EXPECT_FALSE(schedule.activeRun({"a", selected}));
    EXPECT_TRUE(effects.maps.selectedFrames().contains("a"));
    EXPECT_EQ(effects.maps.selectedTransports().value("a"), Transport::persistent);

    // The withdrawn run's frames and end are dropped.
    frame(selectedRun, Transport::legacy);
    fail(selectedRun);
    advance(10'000ms);
    // The late frame was sent as legacy so that accepting it would show here as a changed
    // transport.
    EXPECT_EQ(effects.maps.selectedTransports().value("a"), Transport::persistent);
    EXPECT_EQ(runsOf({"a", selected}), 1);
    EXPECT_EQ(effects.errorUpdates, 0);
}

TEST_F(PreviewScheduleTest, ErrorTextsShowOnlyWhileTheCameraHasNoFrameOfTheFailingProfile)
{
    schedule.select({"a"});
    schedule.start({camera("a", "127.0.0.2")});
    frame(lastRun({"a", wall}), Transport::persistent);

    // The selected stream fails while the wall shows frames: the camera's
    // text appears anyway.
    fail(lastRun({"a", selected}), Kind::invalidJPEG);
    EXPECT_EQ(effects.maps.errors().value("a"), "Preview frame was not a valid JPEG");
    // A wall failure does not replace it (a wall frame is shown).
    fail(lastRun({"a", wall}), Kind::transportFailed);
    EXPECT_EQ(effects.maps.errors().value("a"), "Preview frame was not a valid JPEG");

    // The next frame of either profile removes it.
    advance(500ms);
    // Both streams failed once and restarted after 500 ms, so lastRun() now gives the new wall
    // run. A frame sent with the failed run's token would not count.
    frame(lastRun({"a", wall}), Transport::persistent);
    EXPECT_FALSE(effects.maps.errors().contains("a"));

    frame(lastRun({"a", selected}), Transport::persistent);
    fail(lastRun({"a", selected}), Kind::transportFailed);
    EXPECT_FALSE(effects.maps.errors().contains("a"));
}

TEST_F(PreviewScheduleTest, StopThenStartIgnoresTheOldRunsAndStartsNewOnesAtOnce)
{
    const PreviewStreamKey key{"a", wall};
    const QList<LiveCamera> cameras{camera("a", "127.0.0.2")};
    schedule.start(cameras);
    const Started before = lastRun(key);
    frame(before, Transport::persistent);

    schedule.stop();
    EXPECT_TRUE(effects.withdrawn.contains(before.token));
    EXPECT_FALSE(schedule.isCurrent(key, before.token));
    // Frames stay published; reconciles and restarts do nothing while stopped.
    EXPECT_TRUE(effects.maps.wallFrames().contains("a"));
    // The same online camera is passed again, so being stopped is the one thing that holds the run
    // back.
    schedule.update(cameras);
    EXPECT_EQ(runsOf(key), 1);

    schedule.start(cameras);
    EXPECT_EQ(runsOf(key), 2);
    const Started after = lastRun(key);
    // Key and host are the same for the old and the new run, so the token has to tell them apart.
    // Otherwise this failure would end the new run and raise its count.
    fail(before);
    frame(before, Transport::legacy);
    advance(10'000ms);
    EXPECT_EQ(runsOf(key), 2);
    EXPECT_EQ(schedule.failureCount(key), 0);
    EXPECT_EQ(effects.maps.wallTransports().value("a"), Transport::persistent);
    EXPECT_TRUE(schedule.isCurrent(key, after.token));
}

TEST_F(PreviewScheduleTest, AStreamWhoseCameraFellSilentIsNotRestartedEvenWithoutAReconcile)
{
    const PreviewStreamKey key{"a", wall};
    // Built without the fixture's camera(), whose last-heard time lies an hour ahead and would
    // keep the camera online throughout.
    schedule.start({previewtest::liveCamera("a", "127.0.0.2", clock.now())});
    fail(lastRun(key));
    advance(500ms);
    ASSERT_EQ(runsOf(key), 2);

    // Failing at 6 s: the restart would be due at 6.5 s, when the camera has
    // been silent for 6.5 s and is offline.
    advance(5500ms);
    fail(lastRun(key));
    advance(500ms);
    EXPECT_EQ(runsOf(key), 2);

    // A run ending while its camera is offline is neither counted nor shown.
    schedule.update({previewtest::liveCamera("a", "127.0.0.2", clock.now())});
    ASSERT_EQ(runsOf(key), 3);
    const int count = schedule.failureCount(key);
    const int errors = effects.errorUpdates;
    // The camera is now 7 s silent while its run is still active. No reconcile has reported this,
    // so the schedule has to work it out from the last-heard time when the end arrives.
    advance(7000ms);
    fail(lastRun(key));
    EXPECT_EQ(schedule.failureCount(key), count);
    EXPECT_EQ(effects.errorUpdates, errors);
    // Holds when no restart is planned, and also when the planned time is not later than the
    // present.
    EXPECT_FALSE(schedule.nextRestart() && *schedule.nextRestart() > clock.clock().monotonic());
}

} // namespace
} // namespace orvo
