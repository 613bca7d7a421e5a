/*
 * Checks the edit log of a Director session as a plain value, without a window or a store. After
 * start(), take() moves the Preview camera to Program and logs the transition, addMarker() notes a
 * moment, and toJson() writes the log out. The tests pass in each date themselves, mostly as an
 * offset from one fixed start, so no result depends on the real clock. Refused calls are checked
 * by comparing the log with a copy made before them.
 */
#include "director/LiveEditTimeline.h"

#include <QJsonArray>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace orvo {
namespace {

// Fixed in UTC, so the start time in the JSON test reads the same in whatever time zone the test
// runs.
const QDateTime t0 = QDateTime(QDate(2024, 5, 1), QTime(10, 0, 0), Qt::UTC);

// Cuts the offset to whole milliseconds: at(12.25) is t0 plus 12250 ms. Offsets such as 12.25 and
// 90.5 are exact in a double, which lets the tests compare elapsed times with EXPECT_EQ.
QDateTime at(double seconds)
{
    return t0.addMSecs(static_cast<qint64>(seconds * 1000));
}

// Writes the slots directly after start(), so a test can set up any pair, even one camera on both,
// without a take. The log then holds just the session start, and the first take or marker becomes
// the second entry.
LiveEditTimeline running(std::optional<QString> preview, std::optional<QString> program)
{
    LiveEditTimeline timeline;
    timeline.start(t0);
    timeline.previewCameraID = std::move(preview);
    timeline.programCameraID = std::move(program);
    return timeline;
}

// These texts end up in the JSON form of the log, so changing one changes what is written. The
// round trip also fails if two values share a text.
TEST(DirectorEnumerations, RawValuesMatchExactly)
{
    EXPECT_EQ(rawValue(DirectorTransition::cut), "CUT");
    EXPECT_EQ(rawValue(DirectorTransition::fade), "FADE");
    EXPECT_EQ(allDirectorTransitions(), (QList{DirectorTransition::cut, DirectorTransition::fade}));
    for (const DirectorTransition transition : allDirectorTransitions())
        EXPECT_EQ(directorTransitionFromRawValue(rawValue(transition)), transition);
    // The match is exact: no trimming, no change of case, and unknown or empty text gives no value
    // instead of a default.
    for (const char* text : {"cut", "Fade", " CUT", "", "DISSOLVE"})
        EXPECT_EQ(directorTransitionFromRawValue(QString::fromLatin1(text)), std::nullopt) << text;

    for (const DirectorEditEventKind kind : allDirectorEditEventKinds())
        EXPECT_EQ(directorEditEventKindFromRawValue(rawValue(kind)), kind);
    EXPECT_EQ(rawValue(DirectorEditEventKind::sessionStarted), "sessionStarted");
    EXPECT_EQ(directorEditEventKindFromRawValue(u"SessionStarted"), std::nullopt);
    EXPECT_EQ(directorEditEventKindFromRawValue(u"Marker"), std::nullopt);
}

TEST(LiveEditTimeline, IdleLogRefusesEverythingButPreview)
{
    LiveEditTimeline timeline;
    EXPECT_FALSE(timeline.isRunning());
    // With a camera on Preview, the takes below can be refused for one reason only, that the log
    // was not started.
    timeline.selectPreview(QStringLiteral("A"));
    const LiveEditTimeline before = timeline;
    EXPECT_FALSE(timeline.take(DirectorTransition::cut, 0, t0));
    EXPECT_FALSE(timeline.take(DirectorTransition::fade, 1, t0));
    EXPECT_FALSE(timeline.addMarker(t0));
    EXPECT_EQ(timeline, before);
    EXPECT_EQ(timeline.previewCameraID, QStringLiteral("A"));
    EXPECT_TRUE(timeline.events.isEmpty());
}

TEST(LiveEditTimeline, StartsOnceWithOneSessionEntry)
{
    LiveEditTimeline timeline;
    timeline.selectPreview(QStringLiteral("A"));
    timeline.start(t0);
    // The second start must change nothing. A new start time would move the zero point from which
    // the logged entries were measured.
    timeline.start(at(30));
    EXPECT_TRUE(timeline.isRunning());
    EXPECT_EQ(timeline.startedAt, t0);
    ASSERT_EQ(timeline.events.size(), 1);
    const DirectorEditEvent& entry = timeline.events.front();
    EXPECT_EQ(entry.kind, DirectorEditEventKind::sessionStarted);
    EXPECT_EQ(entry.elapsedSeconds, 0);
    EXPECT_EQ(entry.label, QStringLiteral("Director session started"));
    // Each of these is an optional, so the expression turns true as soon as one of them holds a
    // value.
    EXPECT_FALSE(entry.fromCameraID || entry.toCameraID || entry.transition || entry.durationSeconds);
    EXPECT_FALSE(entry.id.isNull());
    // The slots are left as they were.
    EXPECT_EQ(timeline.previewCameraID, QStringLiteral("A"));
    EXPECT_EQ(timeline.programCameraID, std::nullopt);
}

TEST(LiveEditTimeline, TakeSwapsSlotsAndLogsTheTransition)
{
    struct Case {
        const char* name;
        std::optional<QString> preview, program;
        DirectorTransition transition;
        double given;
        // The length the log must record, as opposed to the one handed to take() above.
        double duration;
        std::optional<QString> previewAfter;
    };
    // NaN compares false with everything, so a lower limit written as a plain comparison or
    // std::max can let it through, depending on the order of the operands.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // A cut records 0 whatever it is given, so 2.0 is dropped. A fade keeps its length down to a
    // floor of 0.1: 1.5 stays, while 0.05, 0, -3 and NaN become 0.1.
    const Case cases[] = {
        {"cut onto empty program", "A", std::nullopt, DirectorTransition::cut, 0, 0, std::nullopt},
        {"cut ignores a duration", "A", "B", DirectorTransition::cut, 2.0, 0, "B"},
        {"fade keeps its length", "A", "B", DirectorTransition::fade, 1.5, 1.5, "B"},
        {"fade floor for a short fade", "A", "B", DirectorTransition::fade, 0.05, 0.1, "B"},
        {"fade floor for zero", "A", "B", DirectorTransition::fade, 0, 0.1, "B"},
        {"fade floor for a negative length", "A", "B", DirectorTransition::fade, -3, 0.1, "B"},
        {"fade floor for NaN", "A", "B", DirectorTransition::fade, nan, 0.1, "B"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LiveEditTimeline timeline = running(c.preview, c.program);
        ASSERT_TRUE(timeline.take(c.transition, c.given, at(12.25)));
        EXPECT_EQ(timeline.programCameraID, c.preview);
        EXPECT_EQ(timeline.previewCameraID, c.previewAfter);
        ASSERT_EQ(timeline.events.size(), 2);
        const DirectorEditEvent& entry = timeline.events.back();
        EXPECT_EQ(entry.kind, DirectorEditEventKind::transition);
        EXPECT_EQ(entry.elapsedSeconds, 12.25);
        // The entry names the cameras as they were before the swap: from is the old Program, which
        // may be empty, and to is the old Preview.
        EXPECT_EQ(entry.fromCameraID, c.program);
        EXPECT_EQ(entry.toCameraID, c.preview);
        EXPECT_EQ(entry.transition, c.transition);
        // A cut has a duration too, a recorded 0 rather than a missing value. Only entries that
        // are no transition leave it out.
        ASSERT_TRUE(entry.durationSeconds.has_value());
        EXPECT_DOUBLE_EQ(*entry.durationSeconds, c.duration);
        EXPECT_EQ(entry.label, std::nullopt);
        EXPECT_NE(entry.id, timeline.events.front().id);
    }
}

TEST(LiveEditTimeline, TakeIsRefusedWithoutADistinctPreviewCamera)
{
    struct Case {
        const char* name;
        std::optional<QString> preview, program;
    };
    // QString's == compares code units, so the last pair would pass for two different cameras
    // unless the ids are compared in a normalized form.
    const Case cases[] = {
        {"preview empty", std::nullopt, "B"},
        {"both empty", std::nullopt, std::nullopt},
        {"same camera on both", "A", "A"},
        // Canonically equal ids name one camera (composed and decomposed é).
        {"same camera in another normal form", QStringLiteral("cam-\u00e9"), QStringLiteral("cam-e\u0301")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (const DirectorTransition transition : allDirectorTransitions()) {
            // A fresh log for each transition, so the outcome of the cut cannot affect the fade.
            LiveEditTimeline timeline = running(c.preview, c.program);
            const LiveEditTimeline before = timeline;
            EXPECT_FALSE(timeline.take(transition, 1.0, at(5)));
            EXPECT_EQ(timeline, before);
        }
    }

    // A cut onto an empty Program leaves Preview empty, so the next take is refused.
    LiveEditTimeline timeline = running(QStringLiteral("A"), std::nullopt);
    ASSERT_TRUE(timeline.take(DirectorTransition::cut, 0, at(1)));
    EXPECT_FALSE(timeline.take(DirectorTransition::cut, 0, at(2)));
    EXPECT_EQ(timeline.events.size(), 2);
}

TEST(LiveEditTimeline, ElapsedTimeIsNeverNegativeOrUndefined)
{
    struct Case {
        const char* name;
        QDateTime date;
        double elapsed;
    };
    // Elapsed time is counted from the start and held at zero: 20 seconds before the start gives
    // 0, not -20, and so does an invalid date. Dates are compared as moments, so three seconds
    // after the start is 3 in another zone as well.
    const Case cases[] = {
        {"after the start", at(90.5), 90.5},
        {"at the start", t0, 0},
        {"before the start", at(-20), 0},
        {"no date", QDateTime(), 0},
        {"same moment in another zone", t0.toOffsetFromUtc(3600), 0},
        {"later in another zone", at(3).toOffsetFromUtc(-7200), 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LiveEditTimeline timeline = running(QStringLiteral("A"), QStringLiteral("B"));
        // Markers and takes both store an elapsed time, so each date goes through both calls.
        ASSERT_TRUE(timeline.addMarker(c.date));
        EXPECT_EQ(timeline.events.back().elapsedSeconds, c.elapsed);
        ASSERT_TRUE(timeline.take(DirectorTransition::fade, 1, c.date));
        EXPECT_EQ(timeline.events.back().elapsedSeconds, c.elapsed);
    }
}

TEST(LiveEditTimeline, MarkerRecordsTheProgramCameraAndLeavesTheSlots)
{
    struct Case {
        const char* name;
        std::optional<QString> program;
        std::optional<QString> label;
        QString recorded;
    };
    const Case cases[] = {
        {"default label", "B", std::nullopt, "Edit marker"},
        {"own label, program empty", std::nullopt, "Applause", "Applause"},
        {"empty label", "B", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LiveEditTimeline timeline = running(QStringLiteral("A"), c.program);
        // Leaving the label out gives the default text, while an empty label counts as given and
        // is stored empty.
        ASSERT_TRUE(c.label ? timeline.addMarker(*c.label, at(4)) : timeline.addMarker(at(4)));
        EXPECT_EQ(timeline.previewCameraID, QStringLiteral("A"));
        EXPECT_EQ(timeline.programCameraID, c.program);
        const DirectorEditEvent& entry = timeline.events.back();
        EXPECT_EQ(entry.kind, DirectorEditEventKind::marker);
        // The marker keeps the Program camera in the same field a transition uses for its target,
        // so a reader must look at the kind first. It stays empty when Program is empty.
        EXPECT_EQ(entry.toCameraID, c.program);
        EXPECT_EQ(entry.fromCameraID, std::nullopt);
        EXPECT_EQ(entry.transition, std::nullopt);
        EXPECT_EQ(entry.durationSeconds, std::nullopt);
        EXPECT_EQ(entry.label, c.recorded);
    }
}

// Choosing the Program camera for Preview is allowed and adds no entry. The refusal comes later,
// when take() finds the same camera in both slots.
TEST(LiveEditTimeline, PreviewMaySitOnTheProgramCamera)
{
    LiveEditTimeline timeline = running(QStringLiteral("A"), QStringLiteral("B"));
    timeline.selectPreview(QStringLiteral("B"));
    EXPECT_EQ(timeline.previewCameraID, QStringLiteral("B"));
    EXPECT_EQ(timeline.events.size(), 1);
}

TEST(LiveEditTimeline, JsonFormLeavesAbsentFieldsOut)
{
    // Program starts empty, so the fade has no camera to come from and leaves Preview empty. That
    // gives the JSON one absent field in the entry and one in the log itself.
    LiveEditTimeline timeline = running(QStringLiteral("A"), std::nullopt);
    ASSERT_TRUE(timeline.take(DirectorTransition::fade, 0.5, at(2)));
    ASSERT_TRUE(timeline.addMarker(at(3)));
    const QJsonObject json = timeline.toJson();
    EXPECT_EQ(json.value("startedAt").toString(), "2024-05-01T10:00:00.000Z");
    EXPECT_EQ(json.value("programCameraID").toString(), "A");
    EXPECT_FALSE(json.contains("previewCameraID"));
    const QJsonArray events = json.value("events").toArray();
    ASSERT_EQ(events.size(), 3);
    // QJsonObject returns its keys sorted, so the expected lists are in alphabetical order and not
    // in the order of writing.
    EXPECT_EQ(events[0].toObject().keys(), (QStringList{"elapsedSeconds", "id", "kind", "label"}));
    const QJsonObject fade = events[1].toObject();
    EXPECT_EQ(
        fade.keys(), (QStringList{"durationSeconds", "elapsedSeconds", "id", "kind", "toCameraID", "transition"}));
    EXPECT_EQ(fade.value("transition").toString(), "FADE");
    EXPECT_EQ(fade.value("kind").toString(), "transition");
    // Compared as a QUuid and not as text, so the check does not depend on whether the id is
    // written with braces.
    EXPECT_EQ(QUuid::fromString(fade.value("id").toString()), timeline.events[1].id);
    EXPECT_EQ(events[2].toObject().value("kind").toString(), "marker");
    // A log that was not started has no start time, and the key is left out rather than written as
    // null or empty text.
    EXPECT_FALSE(LiveEditTimeline().toJson().contains("startedAt"));
}

} // namespace
} // namespace orvo
