/*
 * Pins down, mostly in tables of cases, the rules that turn a list of live cameras and an edit
 * timeline into the camera wall, the preview network policy, the selected streams and the audio
 * strips, along with the default take id. The fixtures place a camera's last sign of life 1 s or
 * 10 s before directorNow, and rules that depend on presence receive that same instant, so results
 * do not drift with the real clock. The query rules return new values, while synchronizeCameras
 * edits the timeline and strip list passed to it.
 */
#include "CameraFixtures.h"
#include "director/DirectorCameraRules.h"
#include "support/Printing.h"

#include <QLocale>

#include <gtest/gtest.h>

namespace orvo::director {
namespace {

using test::directorNow;
using test::idsOf;
using test::liveCamera;
using test::Presence;

// Sets only the two monitor slots and leaves the rest of the timeline at its defaults; nullopt
// stands for an empty slot.
LiveEditTimeline monitors(std::optional<QString> preview, std::optional<QString> program)
{
    LiveEditTimeline timeline;
    timeline.previewCameraID = std::move(preview);
    timeline.programCameraID = std::move(program);
    return timeline;
}

// The role is compared whole after changing case, so a single space before or after it makes the
// camera an ordinary one.
TEST(DirectorCameraRules, DirectorRoleIsUpperCasedButNotTrimmed)
{
    struct Case {
        const char* role;
        bool director;
    };
    const Case cases[] = {
        {"DIRECTOR", true},
        {"director", true},
        {"dIrEcToR", true},
        {"Director ", false},
        {" DIRECTOR", false},
        {"", false},
        {"CAMERA", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.role);
        EXPECT_EQ(isDirectorRole(liveCamera("A", Presence::online, "A", QString::fromLatin1(c.role))), c.director);
    }
}

// Presence outranks the name: in the last case Alpha sorts before Mid, yet Mid comes first because
// it is online. Names that differ only in case count as equal, so the sort has to be stable to
// keep "cam" ahead of "CAM" as listed.
TEST(DirectorCameraRules, WallPutsOnlineFirstThenNamesAndLeavesDirectorsOut)
{
    struct Case {
        const char* name;
        QList<LiveCamera> live;
        QStringList wall;
        QStringList online;
    };
    const Case cases[] = {
        {"only a director", {liveCamera("D", Presence::online, "Director", "director")}, {}, {}},
        {"online before offline", {liveCamera("a", Presence::offline, "A"), liveCamera("b", Presence::online, "b")},
            {"b", "a"}, {"b"}},
        {"names case-insensitively",
            {liveCamera("c", Presence::online, "c"), liveCamera("B", Presence::online, "B"),
                liveCamera("a", Presence::online, "a")},
            {"a", "B", "c"}, {"a", "B", "c"}},
        {"names equal but for case keep list order",
            {liveCamera("second", Presence::online, "cam"), liveCamera("first", Presence::online, "CAM")},
            {"second", "first"}, {"second", "first"}},
        {"offline cameras sorted among themselves",
            {liveCamera("z", Presence::offline, "Zed"), liveCamera("y", Presence::offline, "Alpha"),
                liveCamera("x", Presence::online, "Mid"), liveCamera("d", Presence::online, "Boss", "DIRECTOR")},
            {"x", "y", "z"}, {"x"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(idsOf(cameraWallCameras(c.live, directorNow)), c.wall);
        // The online list follows the same order and the same director rule as the wall, just
        // without the offline cameras.
        EXPECT_EQ(idsOf(onlineCameras(c.live, directorNow)), c.online);
    }
}

// The result follows the live list, not the slots: preview A and program B give B, A because B is
// listed first. Unlike the wall, this rule does not look at the role, so a director in a monitor
// slot still counts towards the policy.
TEST(DirectorCameraRules, PolicyCamerasAreTheOnlineMonitorCamerasInListOrder)
{
    const QList<LiveCamera> live = {
        liveCamera("B", Presence::online),
        liveCamera("A", Presence::online),
        liveCamera("C", Presence::offline),
        liveCamera("D", Presence::online, "D", "DIRECTOR"),
    };
    struct Case {
        const char* name;
        LiveEditTimeline timeline;
        QStringList expected;
    };
    const Case cases[] = {
        {"both slots, list order", monitors("A", "B"), {"B", "A"}},
        {"offline program left out", monitors("A", "C"), {"A"}},
        {"same camera once", monitors("A", "A"), {"A"}},
        {"director role kept", monitors("D", std::nullopt), {"D"}},
        {"unlisted camera", monitors("gone", std::nullopt), {}},
        {"empty slots", monitors(std::nullopt, std::nullopt), {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(idsOf(policyCameras(live, c.timeline, directorNow)), c.expected);
    }
}

// Works in two steps: the stored text, the cameras and the timeline give an effective policy, and
// that policy decides which slots are streamed. Performance takes both monitors; conservative
// takes the preview, or the program when the preview is empty.
TEST(DirectorCameraRules, StoredPolicyResolvesAndPicksTheSelectedStreams)
{
    // Cameras made here report fast network capabilities; those from plain liveCamera report none
    // and so count as slow for the automatic policy.
    auto fast = [](const QString& id, Presence presence = Presence::online) {
        LiveCamera camera = liveCamera(id, presence);
        camera.previewCapabilities = test::fastCapabilities();
        return camera;
    };
    using P = ORVOPreviewNetworkPolicy;
    struct Case {
        const char* name;
        QList<LiveCamera> live;
        LiveEditTimeline timeline;
        QString stored;
        P effective;
        QSet<QString> selected;
    };
    // Automatic needs at least one online monitor camera and fast capabilities on each of them, so
    // two offline cameras give conservative although both are fast. Text that is not an exact raw
    // value acts as automatic. That is why "Performance5GHz" is paired with a slow B: a match that
    // ignored case would give performance, while automatic gives conservative.
    const Case cases[] = {
        {"performance: both monitors", {liveCamera("A"), liveCamera("B")}, monitors("A", "B"), "performance5GHz",
            P::performance5GHz, {"A", "B"}},
        {"conservative: preview only", {fast("A"), fast("B")}, monitors("A", "B"), "conservative24GHz",
            P::conservative24GHz, {"A"}},
        {"preview empty: program", {liveCamera("B")}, monitors(std::nullopt, "B"), "conservative24GHz",
            P::conservative24GHz, {"B"}},
        {"both empty", {liveCamera("A")}, monitors(std::nullopt, std::nullopt), "performance5GHz", P::performance5GHz,
            {}},
        {"automatic, both fast and online", {fast("A"), fast("B")}, monitors("A", "B"), "automatic", P::performance5GHz,
            {"A", "B"}},
        {"automatic, offline slow program ignored", {fast("A"), liveCamera("B", Presence::offline)}, monitors("A", "B"),
            "automatic", P::performance5GHz, {"A", "B"}},
        {"automatic, online slow program decides", {fast("A"), liveCamera("B")}, monitors("A", "B"), "automatic",
            P::conservative24GHz, {"A"}},
        {"automatic, both offline", {fast("A", Presence::offline), fast("B", Presence::offline)}, monitors("A", "B"),
            "automatic", P::conservative24GHz, {"A"}},
        {"a title is no raw value", {fast("A"), fast("B")}, monitors("A", "B"), "Auto", P::performance5GHz, {"A", "B"}},
        {"unknown text", {fast("A"), liveCamera("B")}, monitors("A", "B"), "turbo", P::conservative24GHz, {"A"}},
        {"wrong case", {fast("A"), liveCamera("B")}, monitors("A", "B"), "Performance5GHz", P::conservative24GHz,
            {"A"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const P resolved = effectivePreviewPolicy(c.live, c.timeline, c.stored, directorNow);
        EXPECT_EQ(resolved, c.effective);
        // Selection reads only the timeline and the policy, so an offline program camera such as B
        // is still selected under performance.
        EXPECT_EQ(selectedPreviewCameraIDs(c.timeline, resolved), c.selected);
    }
}

// Neither presence nor role matters here, so an offline camera and a director are both found. An
// unlisted or empty preview gives nothing; the program slot, A in the last two checks, is no
// fallback.
TEST(DirectorCameraRules, SelectedCameraIsThePreviewRecordWhileListed)
{
    const QList<LiveCamera> live
        = {liveCamera("A", Presence::offline), liveCamera("D", Presence::online, "D", "director")};
    EXPECT_EQ(selectedCamera(live, monitors("A", std::nullopt)), live[0]);
    EXPECT_EQ(selectedCamera(live, monitors("D", "A")), live[1]);
    EXPECT_EQ(selectedCamera(live, monitors("gone", "A")), std::nullopt);
    EXPECT_EQ(selectedCamera(live, monitors(std::nullopt, "A")), std::nullopt);
}

// The cases cover the edges of the format: 999 ms are dropped rather than rounded up into the next
// year, 01:30 at two hours ahead of UTC becomes 23:30 on the day before, and the year 999 is
// padded to 0999.
TEST(DirectorCameraRules, DefaultTakeIDUsesLocalTimeInASCIIDigits)
{
    struct Case {
        QDateTime now;
        const char* expected;
    };
    // The test process runs with TZ=UTC, so local time is UTC here.
    const Case cases[] = {
        {QDateTime(QDate(2024, 5, 1), QTime(9, 5, 7), Qt::UTC), "take-20240501-090507"},
        {QDateTime(QDate(2023, 12, 31), QTime(23, 59, 59, 999), Qt::UTC), "take-20231231-235959"},
        {QDateTime(QDate(2024, 1, 1), QTime(1, 30, 0), Qt::OffsetFromUTC, 2 * 3600), "take-20231231-233000"},
        {QDateTime(QDate(999, 2, 3), QTime(4, 5, 6), Qt::UTC), "take-09990203-040506"},
    };
    // A default-constructed QLocale copies the current default, which is kept so that it can be
    // put back after the loop.
    const QLocale previous;
    // Digits stay ASCII whatever the user's locale writes.
    QLocale::setDefault(QLocale(QLocale::Arabic, QLocale::Egypt));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expected);
        EXPECT_EQ(defaultTakeID(c.now), QString::fromLatin1(c.expected));
    }
    // The default locale is shared by the whole process, so leaving the Arabic one in place would
    // leak into later tests. The loop uses EXPECT, which does not return early, so a failed case
    // still gets here.
    QLocale::setDefault(previous);
}

// The preview goes to the first online camera in list order that is no director, and only when the
// slot is empty. Strips are less strict: offline cameras get one too, so A, B and C all have
// strips in the first case although A is offline.
TEST(DirectorCameraRules, SynchronizeFillsAnEmptyPreviewAndRebuildsTheStrips)
{
    struct Case {
        const char* name;
        QList<LiveCamera> live;
        LiveEditTimeline before;
        std::optional<QString> preview;
        QStringList channels;
    };
    const Case cases[] = {
        {"first online candidate", {liveCamera("A", Presence::offline), liveCamera("B"), liveCamera("C")},
            monitors(std::nullopt, std::nullopt), "B", {"A", "B", "C"}},
        {"list order, not wall order",
            {liveCamera("Z", Presence::online, "Zed"), liveCamera("A", Presence::online, "Alpha")},
            monitors(std::nullopt, std::nullopt), "Z", {"Z", "A"}},
        {"directors get neither preview nor strip",
            {liveCamera("D", Presence::online, "D", "Director"), liveCamera("B", Presence::offline)},
            monitors(std::nullopt, "B"), std::nullopt, {"B"}},
        {"a set preview is never replaced, even when unlisted", {liveCamera("B")}, monitors("gone", std::nullopt),
            "gone", {"B"}},
        {"nobody online", {liveCamera("A", Presence::offline)}, monitors(std::nullopt, std::nullopt), std::nullopt,
            {"A"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Works on a copy, so that the program slot can be compared with its value before the
        // call.
        LiveEditTimeline timeline = c.before;
        QList<AudioChannelState> channels;
        synchronizeCameras(c.live, directorNow, timeline, channels);
        EXPECT_EQ(timeline.previewCameraID, c.preview);
        EXPECT_EQ(timeline.programCameraID, c.before.programCameraID);
        EXPECT_TRUE(timeline.events.isEmpty());
        QStringList ids;
        for (const AudioChannelState& channel : channels) {
            ids.append(channel.id);
            // The strip list started empty, so each strip must equal a fresh one made from the
            // camera with its id.
            EXPECT_EQ(channel,
                AudioChannelState::forCamera(*std::find_if(
                    c.live.begin(), c.live.end(), [&](const LiveCamera& camera) { return camera.id == channel.id; })));
        }
        EXPECT_EQ(ids, c.channels);
    }
}

// One timeline and one strip list pass through four calls, because what a call keeps depends on
// what the call before it left behind.
TEST(DirectorCameraRules, StripsSurviveListChangesButNotALeave)
{
    LiveEditTimeline timeline = monitors("A", std::nullopt);
    QList<AudioChannelState> channels;
    synchronizeCameras({liveCamera("A", Presence::online, "Cam A")}, directorNow, timeline, channels);
    ASSERT_EQ(channels.size(), 1);
    // Spells out the starting gain of 0.72 and centred pan; the later checks for fresh strips
    // leave these fields to the struct's defaults.
    EXPECT_EQ(channels[0], (AudioChannelState{.id = "A", .name = "Cam A", .gain = 0.72, .pan = 0}));
    // Moves every mixer setting off its starting value, so that a strip rebuilt by mistake could
    // not pass for the kept one.
    channels[0] = {.id = "A", .name = "Cam A", .gain = 0.3, .pan = -0.5, .muted = true, .solo = true};
    const AudioChannelState tuned = channels[0];

    // B joins and A is renamed on the phone: A keeps its strip and stored name.
    synchronizeCameras({liveCamera("A", Presence::online, "Renamed"), liveCamera("B", Presence::online, "Cam B")},
        directorNow, timeline, channels);
    ASSERT_EQ(channels.size(), 2);
    EXPECT_EQ(channels[0], tuned);
    EXPECT_EQ(channels[1], (AudioChannelState{.id = "B", .name = "Cam B"}));

    // A leaves and comes back: a fresh strip.
    synchronizeCameras({liveCamera("B", Presence::online, "Cam B")}, directorNow, timeline, channels);
    // Leaving drops A's strip together with its settings, even though the preview slot still names
    // A.
    ASSERT_EQ(channels.size(), 1);
    synchronizeCameras({liveCamera("A", Presence::online, "Renamed"), liveCamera("B", Presence::online, "Cam B")},
        directorNow, timeline, channels);
    // With the old strip gone, the new one takes the camera's current name, where the kept strip
    // had held on to "Cam A". It is first again because strips follow the live list.
    EXPECT_EQ(channels[0], (AudioChannelState{.id = "A", .name = "Renamed"}));
    // The preview stayed on A while A was away, although B was online and could have taken the
    // slot.
    EXPECT_EQ(timeline.previewCameraID, QStringLiteral("A"));
}

} // namespace
} // namespace orvo::director
