/*
 * Pins down how a clip's corrected media is cut to whole timeline frames. The correction helper
 * turns an offset and a slope into a DriftCorrection, Placement::snapped combines it with a frame
 * rate and a media length in seconds, and the tests check the start, duration and source range
 * that come back. Source time s lies at offset + slope x s on the timeline. Two tables fix
 * accepted and refused input, then a sweep checks the general rules.
 */
#include "support/Printing.h"

#include "export/Placement.h"
#include "model/DriftExportError.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace orvo {
namespace {

constexpr double nan = std::numeric_limits<double>::quiet_NaN();
constexpr double inf = std::numeric_limits<double>::infinity();

// Fields not set here keep their identity values. retime follows the slope, so a NaN slope also
// gives true, because NaN != 1 holds.
DriftCorrection correction(double offset, double slope)
{
    DriftCorrection c = DriftCorrection::identity();
    c.offsetSeconds = offset;
    c.referenceSecondsPerSourceSecond = slope;
    c.retime = slope != 1;
    return c;
}

TEST(Placement, SnapsToWholeTimelineFrames)
{
    // The start rounds up to a frame and the end rounds down. With offset 1.25 at 30 fps the start
    // falls at frame 37.5 and becomes 38; the end, 6.25 s, falls at 187.5 and becomes 187, leaving
    // 149 frames. Mapped back, the source starts at 38/30 - 1.25 = 1/60.
    const struct {
        const char* name;
        double rate, offset, slope, media;
        double start, duration, sourceStart, sourceEnd;
    } cases[] = {
        {"reference clip", 30, 0, 1, 10.01, 0, 300.0 / 30, 0, 10},
        {"starts before the reference", 30, -2, 1, 10, 0, 8, 2, 10},
        {"starts after the reference", 30, 1.25, 1, 5, 38.0 / 30, 149.0 / 30, 1.0 / 60, 299.0 / 60},
        {"retimed", 30, 0.5, 1.0005, 2, 0.5, 2, 0, 2 / 1.0005},
        // Whole frames of media whose r x D falls a few ulps short of the whole
        // number in doubles keep their last frame.
        {"NTSC rate", 30000.0 / 1001, 0, 1, 1.001, 0, 30 / (30000.0 / 1001), 0, 1.001},
        {"123 frames over a 600 timescale", 30, 0, 1, 2460.0 / 600, 0, 123.0 / 30, 0, 123.0 / 30},
        {"301 frames over a 600 timescale", 30, 0, 1, 6020.0 / 600, 0, 301.0 / 30, 0, 301.0 / 30},
        // An offset of half a second plus float noise still starts at frame 15.
        {"offset with float noise", 30, 0.5 + 1e-12, 1, 2, 0.5, 2, 0, 2 - 1e-12},
    };
    for (const auto& c : cases) {
        const Placement p = Placement::snapped(c.rate, correction(c.offset, c.slope), c.media, QStringLiteral("cam"));
        EXPECT_DOUBLE_EQ(p.start, c.start) << c.name;
        EXPECT_DOUBLE_EQ(p.duration, c.duration) << c.name;
        EXPECT_NEAR(p.sourceStart, c.sourceStart, 1e-12) << c.name;
        EXPECT_NEAR(p.sourceEnd, c.sourceEnd, 1e-12) << c.name;
    }
}

TEST(Placement, RefusesMediaThatLeavesNoWholeFrame)
{
    // 0.03 s at 30 fps is 0.9 of a frame, which rounds down to none. An infinite slope has a
    // message of its own.
    const struct {
        const char* name;
        double rate, offset, slope, media;
        const char* message;
    } cases[] = {
        {"ends before reference time 0", 30, -10, 1, 5, "No usable media remains for cam."},
        {"ends exactly at 0", 30, -5, 1, 5, "No usable media remains for cam."},
        {"less than one frame", 30, 0, 1, 0.03, "No usable media remains for cam."},
        {"infinite rate", inf, 0, 1, 5, "No usable media remains for cam."},
        {"NaN offset", 30, nan, 1, 5, "No usable media remains for cam."},
        {"NaN slope", 30, 0, nan, 5, "No usable media remains for cam."},
        {"NaN duration", 30, 0, 1, nan, "No usable media remains for cam."},
        {"infinite slope", 30, 0, inf, 5, "Retiming would read outside cam."},
    };
    for (const auto& c : cases) {
        try {
            Placement::snapped(c.rate, correction(c.offset, c.slope), c.media, QStringLiteral("cam"));
            // Reached only when nothing was thrown; it does not end the test, so the later rows
            // still run.
            ADD_FAILURE() << c.name;
        } catch (const DriftExportError& error) {
            EXPECT_EQ(error.kind(), DriftExportError::Kind::invalid);
            EXPECT_EQ(error.description(), QString::fromUtf8(c.message)) << c.name;
        }
    }
}

// Whatever the offset, the placement sits on whole frames and reads only
// inside the media, after clamping the rounding slack.
TEST(Placement, StaysOnFramesAndInsideTheMediaForEveryOffset)
{
    for (const double rate : {24.0, 25.0, 30.0, 30000.0 / 1001, 60.0}) {
        for (int i = -300; i <= 300; ++i) {
            for (const double slope : {1.0, 1.0004, 0.9996}) {
                // Offsets run from -5.19 to 5.19 s. Even the lowest, with slope 0.9996, leaves
                // media up to about 2.3 s, so no combination should be refused.
                const double offset = i * 0.0173;
                const Placement p = Placement::snapped(rate, correction(offset, slope), 7.5, QStringLiteral("cam"));
                const double startFrame = p.start * rate;
                EXPECT_NEAR(startFrame, std::round(startFrame), 1e-6);
                EXPECT_NEAR(p.duration * rate, std::round(p.duration * rate), 1e-6);
                EXPECT_GE(p.start, std::max(offset, 0.0) - 1e-9);
                // No tolerance on the two source bounds: rounding noise must be clamped away, not
                // just kept small.
                EXPECT_GE(p.sourceStart, 0);
                EXPECT_LE(p.sourceEnd, 7.5);
                EXPECT_LE(p.start + p.duration, offset + slope * 7.5 + 1e-9);
            }
        }
    }
}

} // namespace
} // namespace orvo
