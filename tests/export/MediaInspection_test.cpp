/*
 * Tests the media checks in two layers. The MediaChecks tests hand made-up probes to
 * checkedMediaInfo and need no files; the MediaInspection tests run mediaInfo on fixtures made
 * with ffmpeg and on awkward paths. Probes start from one acceptable clip and are altered in a
 * copy, so a case differs from it only in what its row sets. The expected messages are compared
 * word for word nearly throughout, so new wording in the engine has to be repeated here.
 */
#include "support/Printing.h"

#include "MediaFixtures.h"

#include "export/DriftEngine.h"
#include "export/MediaInspection.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cmath>
#include <functional>
#include <limits>

namespace orvo {
namespace {

constexpr double nan = std::numeric_limits<double>::quiet_NaN();
constexpr double inf = std::numeric_limits<double>::infinity();

using test::mediaFixture;

// The base that must be accepted: if one of its values became invalid, the refusal cases would
// fail for the wrong reason. The transform and the truncated flag keep the defaults of MediaProbe.
MediaProbe landscape()
{
    MediaProbe probe;
    probe.durationSeconds = 12.5;
    probe.videoTracks = {
        MediaProbe::VideoTrack{.naturalWidth = 1920, .naturalHeight = 1080, .rateNumerator = 30, .rateDenominator = 1}};
    probe.audioTrackCount = 1;
    return probe;
}

// Applies the change to a fresh probe and returns it, so no case sees what another one did.
MediaProbe changed(const std::function<void(MediaProbe&)>& change)
{
    MediaProbe probe = landscape();
    change(probe);
    return probe;
}

// Turns the outcome into text so that accepted and refused probes fit in one table. The brackets
// keep "(accepted)" apart from the messages expected there.
QString refusal(const MediaProbe& probe)
{
    try {
        DriftEngine::checkedMediaInfo(probe, QStringLiteral("clip 1.mov"));
    } catch (const DriftExportError& error) {
        EXPECT_EQ(error.kind(), DriftExportError::Kind::invalid);
        return error.description();
    }
    return QStringLiteral("(accepted)");
}

// Probes with two faults fix the order: truncation is reported before duration, duration before
// the number of video tracks, that before audio, and audio before the rate. Size also comes before
// the rate, so a NaN width with a zero rate gives the size message.
TEST(MediaChecks, RefusalsInTheOrderOfTheChecks)
{
    const QString duration = QStringLiteral("Invalid media duration for clip 1.mov.");
    const QString oneVideo = QStringLiteral("Each clip must contain exactly one video track.");
    const QString audio = QStringLiteral("Multiple audio tracks need manual mapping.");
    const QString rate = QStringLiteral("Missing video frame rate.");
    const QString size = QStringLiteral("Invalid video size for clip 1.mov.");
    // The width of 1e19 is finite but above the largest qint64, about 9.22e18. Converting such a
    // double is undefined in C++, so a test for finite values alone would not be enough.
    const struct {
        const char* name;
        MediaProbe probe;
        QString expected;
    } cases[] = {
        {"truncated", changed([](MediaProbe& p) {
             p.truncated = true;
             p.durationSeconds = 0;
         }),
            QStringLiteral("Cannot read media in clip 1.mov: the file is truncated.")},
        {"zero duration", changed([](MediaProbe& p) { p.durationSeconds = 0; }), duration},
        {"negative duration", changed([](MediaProbe& p) { p.durationSeconds = -1; }), duration},
        {"infinite duration", changed([](MediaProbe& p) { p.durationSeconds = inf; }), duration},
        {"unknown duration", changed([](MediaProbe& p) { p.durationSeconds = nan; }), duration},
        {"bad duration and no video", changed([](MediaProbe& p) {
             p.durationSeconds = 0;
             p.videoTracks.clear();
         }),
            duration},
        {"no video", changed([](MediaProbe& p) { p.videoTracks.clear(); }), oneVideo},
        {"two videos", changed([](MediaProbe& p) { p.videoTracks.append(p.videoTracks.first()); }), oneVideo},
        {"two videos and two audios", changed([](MediaProbe& p) {
             p.videoTracks.append(p.videoTracks.first());
             p.audioTrackCount = 2;
         }),
            oneVideo},
        {"two audios", changed([](MediaProbe& p) { p.audioTrackCount = 2; }), audio},
        {"two audios and no rate", changed([](MediaProbe& p) {
             p.audioTrackCount = 2;
             // Leaves the rate at 30/0, where the division would give no usable number; the audio
             // message must still win.
             p.videoTracks[0].rateDenominator = 0;
         }),
            audio},
        {"no rate", changed([](MediaProbe& p) {
             p.videoTracks[0].rateNumerator = 0;
             p.videoTracks[0].rateDenominator = 0;
         }),
            rate},
        {"zero rate", changed([](MediaProbe& p) { p.videoTracks[0].rateNumerator = 0; }), rate},
        {"negative rate", changed([](MediaProbe& p) { p.videoTracks[0].rateNumerator = -30; }), rate},
        {"NaN size", changed([](MediaProbe& p) { p.videoTracks[0].naturalWidth = nan; }), size},
        {"infinite size", changed([](MediaProbe& p) { p.videoTracks[0].naturalHeight = inf; }), size},
        {"size beyond int64", changed([](MediaProbe& p) { p.videoTracks[0].naturalWidth = 1e19; }), size},
        {"size before rate", changed([](MediaProbe& p) {
             p.videoTracks[0].naturalWidth = nan;
             p.videoTracks[0].rateNumerator = 0;
         }),
            size},
        {"no audio", changed([](MediaProbe& p) { p.audioTrackCount = 0; }), QStringLiteral("(accepted)")},
    };
    for (const auto& c : cases)
        EXPECT_EQ(refusal(c.probe), c.expected) << c.name;
}

TEST(MediaChecks, DisplayedSizeFollowsTheTransform)
{
    // With {0, 1, -1, 0} a clip of 1920x1080 is shown as 1080x1920: the zeros on the diagonal swap
    // the sides, and the minus sign turns the picture without making a size negative. Fractions
    // are cut and not rounded, so a height of 1080.9 gives 1080.
    const struct {
        const char* name;
        double width, height;
        std::array<double, 4> transform;
        qint64 expectedWidth, expectedHeight;
    } cases[] = {
        {"identity", 1920, 1080, {1, 0, 0, 1}, 1920, 1080},
        {"90 degrees", 1920, 1080, {0, 1, -1, 0}, 1080, 1920},
        {"180 degrees", 1920, 1080, {-1, 0, 0, -1}, 1920, 1080},
        {"270 degrees", 1920, 1080, {0, -1, 1, 0}, 1080, 1920},
        {"fraction truncated", 1919.6, 1080.9, {1, 0, 0, 1}, 1919, 1080},
        {"scaled", 960, 540, {2, 0, 0, 2}, 1920, 1080},
    };
    for (const auto& c : cases) {
        // Capturing the row by reference is fine here, since the change runs before changed()
        // returns.
        const MediaInfo info = DriftEngine::checkedMediaInfo(changed([&](MediaProbe& p) {
            p.videoTracks[0].naturalWidth = c.width;
            p.videoTracks[0].naturalHeight = c.height;
            p.videoTracks[0].transform = c.transform;
        }),
            QStringLiteral("a.mov"));
        EXPECT_EQ(info.width, c.expectedWidth) << c.name;
        EXPECT_EQ(info.height, c.expectedHeight) << c.name;
    }
}

TEST(MediaChecks, RateIsTheWidenedFloatAndKeepsItsExactFraction)
{
    // The fps goes through a float: 2997/100 becomes 29.969999313354492 and not the double 29.97,
    // and the comparison below is exact. The fraction is kept in lowest terms, so 23976/1000
    // divided by 8 gives 2997/125, and 60000/2002 divided by 2 gives 30000/1001.
    const struct {
        qint64 numerator, denominator;
        double fps;
        FrameRate exact;
    } cases[] = {
        {2997, 100, 29.969999313354492, {2997, 100}},
        {23976, 1000, 23.97599983215332, {2997, 125}},
        {30, 1, 30, {30, 1}},
        {60000, 2002, double(float(30000.0 / 1001)), {30000, 1001}},
    };
    for (const auto& c : cases) {
        const MediaInfo info = DriftEngine::checkedMediaInfo(changed([&](MediaProbe& p) {
            p.videoTracks[0].rateNumerator = c.numerator;
            p.videoTracks[0].rateDenominator = c.denominator;
        }),
            QStringLiteral("a.mov"));
        EXPECT_EQ(info.fps, c.fps) << c.numerator << "/" << c.denominator;
        // Must stop the test when there is no value, because the next line dereferences it.
        ASSERT_TRUE(info.exactFrameRate.has_value());
        EXPECT_EQ(*info.exactFrameRate, c.exact);
    }
}

// What mediaInfo must report for one fixture. Width and height are the displayed ones, so a
// quarter turn swaps them, and the duration is in seconds.
struct FileCase {
    const char* file;
    double duration;
    qint64 width, height;
    double fps;
    bool hasAudio;
    FrameRate exact;
};

TEST(MediaInspection, ReadsRealFiles)
{
    const FileCase cases[] = {
        {"plain.mov", 2, 160, 90, 30, true, {30, 1}},
        {"video-only.mov", 2, 160, 90, 30, false, {30, 1}},
        {"ntsc.mov", 1.001, 160, 90, double(float(30000.0 / 1001)), false, {30000, 1001}},
        {"rotate-90.mov", 2, 90, 160, 30, true, {30, 1}},
        {"rotate-180.mov", 2, 160, 90, 30, true, {30, 1}},
        {"rotate-270.mov", 2, 90, 160, 30, true, {30, 1}},
        // Cover art is a picture, not a second video track.
        {"cover-art.mp4", 2, 160, 90, 30, true, {30, 1}},
        {"faststart.mov", 2, 160, 90, 30, true, {30, 1}},
    };
    for (const FileCase& c : cases) {
        const MediaInfo info = DriftEngine::mediaInfo(mediaFixture(QLatin1String(c.file)));
        // The small tolerance allows for binary rounding of values such as 1.001; the frame rate
        // below has to match exactly.
        EXPECT_NEAR(info.duration, c.duration, 1e-9) << c.file;
        EXPECT_EQ(info.width, c.width) << c.file;
        EXPECT_EQ(info.height, c.height) << c.file;
        EXPECT_EQ(info.fps, c.fps) << c.file;
        EXPECT_EQ(info.hasAudio, c.hasAudio) << c.file;
        // Compares an optional with a plain value: a missing fraction counts as unequal and fails
        // here without being dereferenced.
        EXPECT_EQ(info.exactFrameRate, c.exact) << c.file;
    }
}

TEST(MediaInspection, DurationIsTheMovieHeadersExactFraction)
{
    // Rounded to microseconds it would be 10.033333 s, and the last of its
    // 301 frames would not fit on a 30 fps timeline.
    const MediaInfo info = DriftEngine::mediaInfo(mediaFixture(QStringLiteral("timescale-600.mov")));
    EXPECT_EQ(info.duration, 6020.0 / 600.0);
    // 30 * 6020 / 600 is 301, while 30 * 10.033333 is 300.99999, and floor would drop that to 300
    // frames.
    EXPECT_EQ(std::floor(30 * info.duration), 301);
}

TEST(MediaInspection, RefusesFilesOfTheWrongShape)
{
    // The two cut files fail differently. truncated-faststart.mov still has its index, so it opens
    // and the missing samples are noticed afterwards; truncated.mov has lost its index and fails
    // on opening. "Invalid data found when processing input" is FFmpeg's own error text, so those
    // rows depend on the library's wording.
    const struct {
        const char* file;
        const char* message;
    } cases[] = {
        {"audio-only.m4a", "Each clip must contain exactly one video track."},
        {"two-audio.mov", "Multiple audio tracks need manual mapping."},
        {"truncated-faststart.mov", "Cannot read media in truncated-faststart.mov: the file is truncated."},
        {"truncated.mov", "Cannot read media in truncated.mov: Invalid data found when processing input."},
        {"garbage.mov", "Cannot read media in garbage.mov: Invalid data found when processing input."},
        {"empty.mov", "Cannot read media in empty.mov: Invalid data found when processing input."},
        // Only the QuickTime/MP4 reader is used, whatever else the content is.
        {"matroska.mov", "Cannot read media in matroska.mov: Invalid data found when processing input."},
    };
    for (const auto& c : cases) {
        // A fixture that can't be made throws std::runtime_error, which the handler below does not
        // catch, so a failing ffmpeg is not taken for a refusal.
        try {
            DriftEngine::mediaInfo(mediaFixture(QLatin1String(c.file)));
            ADD_FAILURE() << "accepted " << c.file;
        } catch (const DriftExportError& error) {
            EXPECT_EQ(error.kind(), DriftExportError::Kind::invalid) << c.file;
            EXPECT_EQ(error.description(), QString::fromUtf8(c.message)) << c.file;
        }
    }
}

TEST(MediaInspection, OddPathsAreLocalFilesAndMessagesNameTheFileOnly)
{
    QTemporaryDir dir;
    // Two folder levels with characters that mean something in a URL: '#', '?' and a scheme-like
    // "http:". Read as a URL, the path would be cut short or sent to another protocol.
    const QString folder = dir.filePath(QStringLiteral("Kamera ü #1?/http:x"));
    ASSERT_TRUE(QDir().mkpath(folder));
    // "concat:" is the prefix of an FFmpeg protocol, and '%' would start an escape in a URL. Here
    // both are plain parts of a file name.
    const QString odd = folder + QStringLiteral("/concat:clip é 100%.mov");
    ASSERT_TRUE(QFile::copy(mediaFixture(QStringLiteral("plain.mov")), odd));
    // The width of the copied fixture shows that this very file was opened and read.
    EXPECT_EQ(DriftEngine::mediaInfo(odd).width, 160);

    const QString bad = folder + QStringLiteral("/zero ü.mov");
    ASSERT_TRUE(QFile::copy(mediaFixture(QStringLiteral("garbage.mov")), bad));
    try {
        DriftEngine::mediaInfo(bad);
        ADD_FAILURE();
    } catch (const DriftExportError& error) {
        // The file name must follow "in " directly, so a message with the folder in it would fail.
        // What comes after the colon is left open.
        EXPECT_TRUE(error.description().startsWith(QStringLiteral("Cannot read media in zero ü.mov: ")))
            << error.what();
    }
    // For an absent file and for a folder just the exception type is checked, neither kind nor
    // message.
    EXPECT_THROW(DriftEngine::mediaInfo(folder + QStringLiteral("/absent.mov")), DriftExportError);
    EXPECT_THROW(DriftEngine::mediaInfo(folder), DriftExportError);
    // A named pipe without a writer is refused at once, not waited on.
    const QString pipe = folder + QStringLiteral("/pipe.mov");
    // Mode 0600 lets the owner open the pipe, so the refusal has to come from the file type and
    // not from missing permission.
    ASSERT_EQ(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
    try {
        DriftEngine::mediaInfo(pipe);
        ADD_FAILURE();
    } catch (const DriftExportError& error) {
        EXPECT_EQ(error.description(), "Cannot read media in pipe.mov: not a regular file.");
    }
}

} // namespace
} // namespace orvo
