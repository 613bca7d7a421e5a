/*
 * Compares complete timeline documents with stored fixture files. Each test fills a Timeline by
 * hand, placements included, so no snapping or probing takes part, and text must return exactly
 * what fixture reads from disk. Any change to the layout, attribute order or number format of the
 * output therefore needs new fixtures.
 */
#include "support/Printing.h"

#include "export/DriftEngine.h"
#include "export/Timeline.h"

#include <QFile>

#include <gtest/gtest.h>

namespace orvo {
namespace {

// ORVO_FIXTURES_DIR has to be a string literal, as it is joined to the slash at compile time. A
// file that cannot be opened is reported here and gives an empty string, so the comparison fails
// too.
QString fixture(const char* name)
{
    QFile file(QStringLiteral(ORVO_FIXTURES_DIR "/") + QLatin1String(name));
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << name;
    return QString::fromUtf8(file.readAll());
}

TEST(Timeline, OneClipDocument)
{
    // A rate read back from a report has no exact fraction: the frame
    // duration then comes from the reported rate.
    const Timeline timeline{
        .projectName = QStringLiteral("Demo"),
        .takeId = QStringLiteral("take-1"),
        .rate = 30,
        .totalLength = 10,
        .width = 1920,
        .height = 1080,
        .clips = {Timeline::Clip{
            .cameraId = QStringLiteral("cam-a"),
            .fileURL = QStringLiteral("file:///media/cam-a.mov"),
            .media = MediaInfo{.duration = 10, .width = 1920, .height = 1080, .fps = 30, .hasAudio = true},
            .placement = Placement{.start = 0, .duration = 10, .sourceStart = 0, .sourceEnd = 10},
        }},
    };
    const QString text = timeline.text();
    EXPECT_EQ(text, fixture("one-clip.fcpxml"));
    // The document has two line breaks and none at its end, so an editor that adds a final newline
    // to the fixture breaks the test.
    EXPECT_EQ(text.count(QLatin1Char('\n')), 2);
    EXPECT_TRUE(text.endsWith(QStringLiteral("</fcpxml>")));
}

TEST(Timeline, TwoClipDocumentWithEscapedNamesAndExactFrameDurations)
{
    // Names go in unescaped, as does the ampersand in the first URL. The second clip differs in
    // orientation, rate and audio, and starts later.
    const Timeline timeline{
        .projectName = QStringLiteral("Tom & Jerry's \"Pilot\" <A>"),
        .takeId = QStringLiteral("take'7"),
        .rate = DriftEngine::fpsValue(QStringLiteral("30000/1001")),
        .totalLength = 10.01,
        .width = 1920,
        .height = 1080,
        .clips = {
            Timeline::Clip{
                .cameraId = QStringLiteral("A<1>"),
                .fileURL = QStringLiteral("file:///Volumes/Shoot/A%20cam/clip&1.mov"),
                // The float rate alone would not give 1001/30000s.
                .media = MediaInfo{.duration = 10.01, .width = 1920, .height = 1080, .fps = double(float(30000.0 / 1001)),
                                   .hasAudio = true, .exactFrameRate = FrameRate{30000, 1001}},
                .placement = Placement{.start = 0, .duration = 10.01, .sourceStart = 0, .sourceEnd = 10.01},
            },
            Timeline::Clip{
                .cameraId = QStringLiteral("B \"west\""),
                .fileURL = QStringLiteral("file:///Volumes/Shoot/B.mov"),
                .media = MediaInfo{.duration = 12, .width = 1080, .height = 1920, .fps = 25, .hasAudio = false,
                                   .exactFrameRate = FrameRate{25, 1}},
                .placement = Placement{.start = 1.5, .duration = 8, .sourceStart = 0.25, .sourceEnd = 8.25},
            },
        },
    };
    EXPECT_EQ(timeline.text(), fixture("two-clip.fcpxml"));
    // Shows that the first clip really needs its exact fraction: the reciprocal of the float rate
    // yields a different fraction.
    EXPECT_NE(DriftEngine::seconds(1 / double(float(30000.0 / 1001))), "1001/30000s");
}

} // namespace
} // namespace orvo
