/*
 * Checks the rules behind the switcher: when a take is allowed, what it does to the Preview and
 * Program slots, and how the edit log reads. Each test prepares a LiveEditTimeline, passes it to
 * the director functions with a camera list and the fixed viewNow(), and compares the timeline,
 * the log line or the rows. Camera names and presence come from the list given at the call, while
 * the timeline stores only ids.
 */
#include "ViewFixtures.h"
#include "director/EditDecisionRows.h"
#include "director/SwitcherRules.h"
#include "support/Printing.h"

#include <gtest/gtest.h>

using namespace orvo;
using orvo::test::heardCamera;
using orvo::test::viewNow;

namespace {

// The session begins 100 s before viewNow(), so an edit made at viewNow() has 100 s elapsed. The
// slots are assigned directly, which allows states such as the same camera in both.
LiveEditTimeline running(std::optional<QString> preview, std::optional<QString> program)
{
    LiveEditTimeline timeline;
    timeline.start(viewNow().addSecs(-100));
    timeline.previewCameraID = std::move(preview);
    timeline.programCameraID = std::move(program);
    return timeline;
}

// A and B were heard 1 s ago and count as online; S was heard 7 s ago and counts as offline.
const QList<LiveCamera> cameras{heardCamera("A", "Cam A"), heardCamera("B", "Cam B"), heardCamera("S", "Stale", 7.0)};

} // namespace

TEST(Switcher, CanTakeNeedsARunningSessionAnOnlinePreviewAndADifferentProgram)
{
    struct Case {
        const char* what;
        LiveEditTimeline timeline;
        bool expected;
    };
    // Preview is filled, so the missing start is the only reason for refusal.
    LiveEditTimeline idle;
    idle.previewCameraID = "A";
    const Case cases[] = {
        {"running, A on Preview, Program empty", running("A", std::nullopt), true},
        {"running, A on Preview, B on Program", running("A", "B"), true},
        {"session not started", idle, false},
        {"Preview empty", running(std::nullopt, "B"), false},
        {"both slots hold A", running("A", "A"), false},
        {"Preview camera offline", running("S", "A"), false},
        {"Preview camera gone from the list", running("gone", "A"), false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(director::canTake(c.timeline, cameras, viewNow()), c.expected) << c.what;
}

// A take moves Preview to Program and the old Program back to Preview, and returns the log line.
// The take name is not trimmed, hence the double space in the first line.
TEST(Switcher, PerformSwapsTheSlotsAndNamesTheNewProgramCameraAndTheTakeAsTyped)
{
    LiveEditTimeline timeline = running("A", std::nullopt);
    const auto cut
        = director::perform(timeline, DirectorTransition::cut, 2.0, cameras, QStringLiteral(" take-7 "), viewNow());
    ASSERT_TRUE(cut);
    EXPECT_EQ(*cut, "Director CUT to Cam A at  take-7 .");
    EXPECT_EQ(timeline.programCameraID, QStringLiteral("A"));
    EXPECT_EQ(timeline.previewCameraID, std::nullopt);
    // Starting the session logged the first event and the cut the second.
    ASSERT_EQ(timeline.events.size(), 2);
    EXPECT_EQ(timeline.events.last().durationSeconds, 0.0) << "a CUT lasts 0 s whatever the fade length";
    EXPECT_EQ(timeline.events.last().elapsedSeconds, 100.0);

    // A is on Program after the cut, so the fade brings in B, records A as its origin and leaves A
    // on Preview.
    timeline.selectPreview("B");
    const auto fade
        = director::perform(timeline, DirectorTransition::fade, 1.5, cameras, QStringLiteral("take-8"), viewNow());
    EXPECT_EQ(fade, QStringLiteral("Director FADE to Cam B at take-8."));
    EXPECT_EQ(timeline.events.last().durationSeconds, 1.5);
    EXPECT_EQ(timeline.events.last().fromCameraID, QStringLiteral("A"));
    EXPECT_EQ(timeline.previewCameraID, QStringLiteral("A"));

    // The new Program camera's name is the one shown now, offline mark included.
    LiveEditTimeline stale = running("S", std::nullopt);
    EXPECT_EQ(director::perform(stale, DirectorTransition::cut, 1, cameras, "t", viewNow()),
        QStringLiteral("Director CUT to Stale \u2022 OFFLINE at t."));
}

// The whole timeline is compared with a copy taken before the call, so a refused take that touched
// a slot or added an event would fail.
TEST(Switcher, RefusedTakesChangeNothingAndLogNothing)
{
    LiveEditTimeline idle;
    idle.selectPreview("A");
    LiveEditTimeline same = running("A", "A");
    LiveEditTimeline empty = running(std::nullopt, "B");
    for (LiveEditTimeline* timeline : {&idle, &same, &empty}) {
        for (DirectorTransition transition : allDirectorTransitions()) {
            const LiveEditTimeline before = *timeline;
            EXPECT_EQ(director::perform(*timeline, transition, 1.0, cameras, "take", viewNow()), std::nullopt);
            EXPECT_EQ(*timeline, before);
        }
    }
}

TEST(Switcher, SessionStartLineKeepsTheTakeFieldText)
{
    EXPECT_EQ(director::sessionStartedLine("take-20260314-092653"), "Started Director edit log take-20260314-092653.");
    EXPECT_EQ(director::sessionStartedLine("  spaced "), "Started Director edit log   spaced .");
}

// Event 0 is the session start and gets no row; the rest are listed in reverse, so row 0 is event
// 4 and row 3 is event 1. Times drop the fraction: 75.9 s reads 00:01:15, and 3725 s reads
// 01:02:05.
TEST(EditRows, NewestFirstWithoutTheSessionStartAndCameraNamesLookedUpNow)
{
    const QDateTime start = viewNow().addSecs(-4000);
    LiveEditTimeline timeline;
    timeline.start(start);
    EXPECT_TRUE(director::editDecisionRows(timeline, {}, viewNow()).isEmpty());
    timeline.selectPreview("cam-2");
    ASSERT_TRUE(timeline.take(DirectorTransition::cut, 0, start.addMSecs(75'900)));
    ASSERT_TRUE(timeline.addMarker(start.addSecs(3725)));
    // This id is in no camera list, so its row falls back to the id itself.
    timeline.selectPreview("gone");
    ASSERT_TRUE(timeline.take(DirectorTransition::fade, 1, start.addSecs(3726)));
    // Copies the fade event and clears its label, so the row has to use the general word "Marker"
    // instead of the "Edit marker" that addMarker stores.
    DirectorEditEvent unlabelled = timeline.events.last();
    unlabelled.id = QUuid::createUuid();
    unlabelled.kind = DirectorEditEventKind::marker;
    unlabelled.transition.reset();
    unlabelled.label.reset();
    timeline.events.append(unlabelled);

    const QList<LiveCamera> online{heardCamera("cam-2", "Cam 2")};
    const QList<EditDecisionRow> rows = director::editDecisionRows(timeline, online, viewNow());
    ASSERT_EQ(rows.size(), 4);
    EXPECT_EQ(director::editEvents(timeline).size(), 4);
    EXPECT_EQ(rows.at(0).kind, "MARK");
    EXPECT_EQ(rows.at(0).subject, "Marker");
    EXPECT_EQ(rows.at(1), (EditDecisionRow{timeline.events.at(3).id, "01:02:06", "FADE", "gone"}));
    EXPECT_EQ(rows.at(2), (EditDecisionRow{timeline.events.at(2).id, "01:02:05", "MARK", "Edit marker"}));
    EXPECT_EQ(rows.at(3), (EditDecisionRow{timeline.events.at(1).id, "00:01:15", "CUT", "Cam 2"}));

    // Same timeline, but the camera was last heard 9 s ago: an old row changes because names are
    // resolved when the rows are built.
    const QList<LiveCamera> offline{heardCamera("cam-2", "Cam 2", 9)};
    EXPECT_EQ(
        director::editDecisionRows(timeline, offline, viewNow()).at(3).subject, QStringLiteral("Cam 2 \u2022 OFFLINE"));
}
