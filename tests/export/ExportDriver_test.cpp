/*
 * Runs whole exports against real media files in a temporary folder and checks both what a
 * successful export writes and how a refused one ends. The fixture supplies the sources, a
 * project, a fixed clock and a valid two-clip take; a test usually spoils one detail of that take,
 * exports it and compares the error's kind and text. A refusal must also leave the parent folder
 * empty. Larger takes of six clips check that reading files side by side changes neither the
 * reported results nor which clip's error wins, and the last test runs the asynchronous entry
 * point.
 */
#include "MediaFixtures.h"
#include "support/Printing.h"
#include "support/PrivateTmpfs.h"
#include "support/SkipOrFail.h"

#include "export/AlignmentReport.h"
#include "export/DriftEngine.h"
#include "model/OrvoError.h"
#include "model/SourceManifest.h"

#include <QCoroTask>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTimeZone>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

namespace orvo {
namespace {

using test::mediaFixture;

// The exact wording the export demands as anchor meaning. The match is strict: a clip marked
// "same-event" is refused just like one with no meaning at all.
const QString sameEvent = QStringLiteral("same-event-reference-media-seconds");

// Uses EXPECT because gtest's ASSERT macros only work in functions returning void. If the file
// cannot be opened the test is marked failed but goes on with an empty array, so later comparisons
// in the same test may fail as a consequence.
QByteArray readAll(const QString& path)
{
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
    return file.readAll();
}

// Hashes with Qt instead of calling DriftEngine::sha256, so the expected digest does not depend on
// the code under test. toHex() gives 64 lower-case digits, the form the alignment report is
// expected to hold.
QString digestOf(const QString& path)
{
    return QString::fromLatin1(QCryptographicHash::hash(readAll(path), QCryptographicHash::Sha256).toHex());
}

// Five anchors over 2 s of media, reference = offset + slope x source.
QList<TimingAnchor> anchorsFor(double offset, double slope)
{
    // With offset 0.51 and slope 1.0005 the source second 1.0 maps to 0.51 + 1.0005 = 1.5105 on
    // the reference. The points lie exactly on a line, so a fit must give back offset and slope up
    // to rounding. Five is also the smallest number the fit accepts: tests drop the last one to
    // get a refusal.
    QList<TimingAnchor> anchors;
    for (const double s : {0.125, 0.5, 1.0, 1.5, 1.875})
        anchors.append(TimingAnchor{
            .sourceSeconds = s, .referenceSeconds = offset + slope * s, .confidence = 0.95, .uncertaintyMs = 0.1});
    return anchors;
}

// Gives each test its own folder tree, project and clock. gtest builds a new fixture object per
// test, so a test may change the project or the files on disk without affecting another.
class ExportDriver : public ::testing::Test {
protected:
    // A fatal failure here keeps gtest from running the test body, so the tests can rely on both
    // folders and both source files being present. The sources are copies, which leaves the shared
    // fixture files out of reach of the exports.
    void SetUp() override
    {
        ASSERT_TRUE(root.isValid());
        ASSERT_TRUE(QDir().mkpath(parent));
        ASSERT_TRUE(QDir().mkpath(media));
        ASSERT_TRUE(QFile::copy(mediaFixture(QStringLiteral("plain.mov")), camA));
        ASSERT_TRUE(QFile::copy(mediaFixture(QStringLiteral("video-only.mov")), camB));
    }

    // Hashes the file during the call, so the file must already exist at that path and must not
    // change afterwards, or the export reports a checksum mismatch. Anchors and their meaning stay
    // unset, which is enough for a reference clip but not for any other.
    ORVOClip clip(const QString& id, const QString& cameraId, const QString& path)
    {
        return ORVOClip{.id = id,
            .cameraId = cameraId,
            .fileName = QFileInfo(path).fileName(),
            .localPath = path,
            .sha256 = digestOf(path)};
    }

    // cam-a is the reference; cam-b drifts by 500 ppm, enough to be retimed.
    ORVOTake twoClipTake()
    {
        ORVOClip a = clip(QStringLiteral("clip-a"), QStringLiteral("cam-a"), camA);
        // Stored in upper case with separators; it must still match, and the
        // manifest keeps it as stored.
        QString upper = a.sha256.toUpper();
        // Turns 64 digits into 65 characters: 32 upper-case digits, a colon, and the other 32. A
        // plain string comparison with the computed digest would therefore fail.
        a.sha256 = upper.left(32) + QStringLiteral(":") + upper.mid(32);
        a.deviceId = QStringLiteral("phone-1");
        a.deviceName = QStringLiteral("Ada's phone");
        a.mediaKind = QStringLiteral("video");
        ORVOClip b = clip(QStringLiteral("clip-b"), QStringLiteral("cam-b"), camB);
        // A clip other than the reference needs both this meaning and the anchors. Slope 1.0005 is
        // (1.0005 - 1) x 1,000,000 = 500 ppm of drift, and the offset puts the clip's start 0.51 s
        // after the reference's.
        b.anchorMeaning = sameEvent;
        b.anchors = anchorsFor(0.51, 1.0005);
        b.timingSidecarURL = QStringLiteral("https://phone/orvo/v1/files/clip-b.timing.json");
        b.timingSidecarSHA256 = QString(64, QLatin1Char('c'));
        // The project name and revision at capture differ on purpose from those of the fixture's
        // project ("Pilot & Co", 3), so a manifest that mixed up the two pairs would show.
        return ORVOTake{.id = QStringLiteral("take-7"),
            .projectNameAtCapture = QStringLiteral("Pilot"),
            .projectRevisionAtCapture = 2,
            .referenceCameraId = QStringLiteral("cam-a"),
            .timelineFPS = QStringLiteral("30"),
            .clips = {a, b}};
    }

    // Exports into the fixture's parent folder. Because the clock stands still, a second
    // successful export of a take with the same id would want the same folder name; tests that
    // need several exports pass other parents to the engine directly.
    QString exportTake(const ORVOTake& take) { return DriftEngine::exportTake(project, take, parent, clock); }

    // Hidden entries are listed too, so a leftover whose name starts with a dot also counts as a
    // failure.
    void expectParentEmpty()
    {
        EXPECT_EQ(QDir(parent).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden), QStringList());
    }

    // The refusal of an export that must fail, after checking that it left
    // nothing in the parent folder.
    DriftExportError failure(const ORVOTake& take)
    {
        // Only DriftExportError is caught. Any other exception leaves the function and gtest
        // reports it as a failure of the test, so tests that expect a FileSystemError or
        // JsonEncodeError have their own try blocks. The parent must be empty before the call,
        // which holds across a loop because each refusal has to leave it so.
        try {
            exportTake(take);
            ADD_FAILURE() << "the export did not fail";
        } catch (const DriftExportError& error) {
            expectParentEmpty();
            return error;
        }
        return DriftExportError::invalid(QStringLiteral("(exported)"));
    }

    // Must stay the first of these members: the paths below are computed from it in order of
    // declaration. It is also destroyed after them, and its destructor deletes the whole tree.
    QTemporaryDir root;
    const QString parent = root.filePath(QStringLiteral("exports"));
    // The space and the non-ASCII letter force the timeline to percent-encode the source URLs.
    const QString media = root.filePath(QStringLiteral("Shoot ü/media"));
    const QString camA = media + QStringLiteral("/cam a.mov");
    const QString camB = media + QStringLiteral("/cam-b.mov");
    // The ampersand in the name has to come out as &amp; in the timeline but unchanged in the
    // manifest.
    ORVOProject project{
        .id = QStringLiteral("proj-1"), .name = QStringLiteral("Pilot & Co"), .revision = 3, .takes = {}};
    // Fixes the time part of the folder name: 14 March 2025, 09:26:53 UTC becomes 20250314-092653.
    // Changing this means changing folderName and the name spelled out in the slash test.
    Clock clock = Clock::fixed(QDateTime(QDate(2025, 3, 14), QTime(9, 26, 53), QTimeZone::utc()));
    const QString folderName = QStringLiteral("Orvo_proj-1_take-7_20250314-092653");
};

TEST_F(ExportDriver, WritesTheThreeFilesOfANewFolder)
{
    const ORVOTake take = twoClipTake();
    const QString folder = exportTake(take);
    EXPECT_EQ(folder, QDir(parent).filePath(folderName));
    // The listing comes sorted by name and includes hidden entries, so the comparison proves that
    // these three files are there and that no temporary file stayed behind.
    EXPECT_EQ(QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
        (QStringList{"alignment-report.json", "source-manifest.json", "timeline.fcpxml"}));

    const QString timeline = QString::fromUtf8(readAll(folder + QStringLiteral("/timeline.fcpxml")));
    // Encodes the UTF-8 bytes of the path and leaves the listed characters, the slash among them,
    // as they are. A space becomes %20 and ü becomes %C3%BC.
    const QString urlA
        = QStringLiteral("file://") + QString::fromLatin1(camA.toUtf8().toPercentEncoding("/!$&'()*+,;=:@"));
    // Tests the expected value itself, so that an error in building urlA cannot go unnoticed by
    // matching the same error in the timeline.
    EXPECT_TRUE(urlA.contains(QStringLiteral("Shoot%20%C3%BC/media/cam%20a.mov")));
    // Frame numbers behind the fractions: the reference covers 2 s, frames 0 to 60. cam-b starts
    // at 0.51 s = frame 15.3, rounded up to 16 (16/30 = 8/15), and ends at 0.51 + 2 x 1.0005 =
    // 2.511 s = frame 75.33, rounded down to 75. That leaves 59 frames, 59/30 s. The sequence runs
    // to the later end, 75/30 = 5/2 s.
    const QStringList fragments = {
        QStringLiteral("<format id=\"timeline-format\" frameDuration=\"1/30s\" width=\"160\" height=\"90\"/>"),
        QStringLiteral("<format id=\"format-1\" frameDuration=\"1/30s\" width=\"160\" height=\"90\"/>"),
        QStringLiteral("<asset id=\"asset-1\" name=\"cam-a\" src=\"") + urlA
            + QStringLiteral("\" start=\"0s\" duration=\"2/1s\" hasVideo=\"1\" hasAudio=\"1\" format=\"format-1\"/>"),
        QStringLiteral("hasVideo=\"1\" hasAudio=\"0\" format=\"format-2\"/>"),
        QStringLiteral("<event name=\"Pilot &amp; Co\"><project name=\"take-7\">"),
        QStringLiteral("<sequence format=\"timeline-format\" duration=\"5/2s\" tcStart=\"0s\""),
        QStringLiteral("<gap name=\"Orvo take\" offset=\"0s\" start=\"0s\" duration=\"5/2s\">"),
        QStringLiteral("<asset-clip ref=\"asset-1\" format=\"format-1\" name=\"cam-a\" lane=\"1\" offset=\"0/1s\" "
                       "start=\"0s\" duration=\"2/1s\" srcEnable=\"all\">"),
        QStringLiteral("<timept time=\"0s\" value=\"0/1s\" interp=\"linear\"/><timept time=\"2/1s\" value=\"2/1s\" "
                       "interp=\"linear\"/>"),
        // 0.51 s after the reference starts: from frame 16 to frame 75.
        QStringLiteral("<asset-clip ref=\"asset-2\" format=\"format-2\" name=\"cam-b\" lane=\"2\" offset=\"8/15s\" "
                       "start=\"0s\" duration=\"59/30s\" srcEnable=\"all\">"),
    };
    for (const QString& fragment : fragments)
        EXPECT_TRUE(timeline.contains(fragment)) << fragment.toStdString() << "\n in " << timeline.toStdString();

    const AlignmentReport report = AlignmentReport::decode(readAll(folder + QStringLiteral("/alignment-report.json")));
    EXPECT_EQ(report.schemaVersion, 1);
    EXPECT_EQ(report.projectId, "proj-1");
    EXPECT_EQ(report.takeId, "take-7");
    EXPECT_EQ(report.referenceCameraId, "cam-a");
    EXPECT_FALSE(report.originalsModified);
    EXPECT_FALSE(report.resolveImportVerified);
    ASSERT_EQ(report.clips.size(), 2);
    const ExportClipReport& a = report.clips[0];
    EXPECT_EQ(a.cameraId, "cam-a");
    EXPECT_EQ(a.path, camA);
    EXPECT_EQ(a.sha256, digestOf(camA)); // computed, lower case
    EXPECT_EQ(a.media, (MediaInfo{.duration = 2, .width = 160, .height = 90, .fps = 30, .hasAudio = true}));
    // The reference defines the time scale, so it gets the identity correction and plays at 100
    // percent.
    EXPECT_EQ(a.correction, DriftCorrection::identity());
    EXPECT_EQ(a.playbackSpeedPercent, 100);
    const ExportClipReport& b = report.clips[1];
    EXPECT_EQ(b.cameraId, "cam-b");
    EXPECT_EQ(b.path, camB);
    EXPECT_FALSE(b.media.hasAudio);
    EXPECT_TRUE(b.correction.retime);
    // The tolerances allow for rounding in the fit. The one for the drift is the same in other
    // units: 1e-9 of slope is 1e-3 ppm.
    EXPECT_NEAR(b.correction.referenceSecondsPerSourceSecond, 1.0005, 1e-9);
    EXPECT_NEAR(b.correction.offsetSeconds, 0.51, 1e-9);
    EXPECT_NEAR(b.correction.driftPPM, 500, 1e-3);
    EXPECT_NEAR(b.correction.endpointUncertaintyMs, 0.2, 1e-6);
    // An exact comparison of doubles, about 99.95 here. It holds only if the report stores both
    // numbers without losing digits and the engine divides in the same way, so rounding either
    // value for display in the report would break it.
    EXPECT_EQ(b.playbackSpeedPercent, 100 / b.correction.referenceSecondsPerSourceSecond);

    // The time map applies the reported correction: media time shown at the
    // clip's first and last timeline frame.
    const double k = b.correction.referenceSecondsPerSourceSecond;
    // Inverts reference = offset + k x source. Frame 16 lies at 0.53333 s, so the clip opens at
    // (0.53333 - 0.51) / 1.0005 = 0.02332 s of its media. 59 frames later, at 1.96667 / 1.0005 +
    // 0.02332, it reaches 1.98901 s, still inside the 2 s of media. The times are compared as
    // text, hence the use of the engine's own formatting.
    const double sourceStart = (16.0 / 30 - b.correction.offsetSeconds) / k;
    const QString timeMap = QStringLiteral("<timept time=\"0s\" value=\"") + DriftEngine::seconds(sourceStart)
        + QStringLiteral("\" interp=\"linear\"/><timept time=\"59/30s\" value=\"")
        + DriftEngine::seconds((59.0 / 30) / k + sourceStart) + QStringLiteral("\" interp=\"linear\"/>");
    EXPECT_TRUE(timeline.contains(timeMap)) << timeMap.toStdString() << "\n in " << timeline.toStdString();

    const SourceManifest manifest = SourceManifest::decode(readAll(folder + QStringLiteral("/source-manifest.json")));
    const ORVOClip& clipA = take.clips[0];
    const ORVOClip& clipB = take.clips[1];
    // Compared as a whole, so optional fields count as well: a value the clip lacks must stay
    // unset, while a clip without anchors has an empty list. The sidecar path takes over the
    // clip's sidecar URL unchanged, and the project appears both as it is now and as it was at
    // capture.
    const SourceManifest expected{
        .schemaVersion = 1,
        .projectId = QStringLiteral("proj-1"),
        .projectName = QStringLiteral("Pilot & Co"),
        .projectRevision = 3,
        .projectNameAtCapture = QStringLiteral("Pilot"),
        .projectRevisionAtCapture = 2,
        .takeId = QStringLiteral("take-7"),
        .referenceCameraId = QStringLiteral("cam-a"),
        .timelineFPS = QStringLiteral("30"),
        .clips = {
            SourceClip{.clipId = QStringLiteral("clip-a"), .cameraId = QStringLiteral("cam-a"),
                       .takeId = QStringLiteral("take-7"), .path = camA, .sha256 = clipA.sha256,
                       .anchorMeaning = std::nullopt, .anchors = QList<TimingAnchor>(),
                       .mediaKind = QStringLiteral("video"), .timingSidecarPath = std::nullopt,
                       .timingSidecarSHA256 = std::nullopt, .deviceId = QStringLiteral("phone-1"),
                       .deviceName = QStringLiteral("Ada's phone")},
            SourceClip{.clipId = QStringLiteral("clip-b"), .cameraId = QStringLiteral("cam-b"),
                       .takeId = QStringLiteral("take-7"), .path = camB, .sha256 = clipB.sha256,
                       .anchorMeaning = sameEvent, .anchors = clipB.anchors, .mediaKind = std::nullopt,
                       .timingSidecarPath = clipB.timingSidecarURL, .timingSidecarSHA256 = clipB.timingSidecarSHA256,
                       .deviceId = std::nullopt, .deviceName = std::nullopt},
        },
    };
    EXPECT_EQ(manifest, expected);
    EXPECT_TRUE(manifest.clips[0].sha256.contains(QLatin1Char(':'))); // as stored, not normalised
}

// "shots/link/../cam.mov" with link -> elsewhere/deep names elsewhere/cam.mov
// on disk; the export must hash, inspect and report that file under the
// path as stored, not a cleaned "shots/cam.mov".
TEST_F(ExportDriver, AStoredPathIsUsedAsItStandsNotCleaned)
{
    const QString elsewhere = root.filePath(QStringLiteral("elsewhere"));
    ASSERT_TRUE(QDir().mkpath(elsewhere + QStringLiteral("/deep")));
    ASSERT_TRUE(QDir().mkpath(root.filePath(QStringLiteral("shots"))));
    // The system follows the link before it applies "..", so the stored path leads from
    // elsewhere/deep up to elsewhere. Nothing is ever created at shots/cam.mov, so an export that
    // cleaned the path would find no file there.
    ASSERT_TRUE(QFile::link(elsewhere + QStringLiteral("/deep"), root.filePath(QStringLiteral("shots/link"))));
    ASSERT_TRUE(QFile::copy(camA, elsewhere + QStringLiteral("/cam.mov")));
    const QString stored = root.filePath(QStringLiteral("shots/link/../cam.mov"));

    ORVOTake take = twoClipTake();
    // The remaining clip is the reference. Its checksum still fits because cam.mov is a copy of
    // the same source file.
    take.clips.removeLast();
    take.clips[0].localPath = stored;
    const QString folder = exportTake(take);
    const AlignmentReport report = AlignmentReport::decode(readAll(folder + QStringLiteral("/alignment-report.json")));
    ASSERT_EQ(report.clips.size(), 1);
    EXPECT_EQ(report.clips[0].path, stored);
    const QString timeline = QString::fromUtf8(readAll(folder + QStringLiteral("/timeline.fcpxml")));
    EXPECT_TRUE(timeline.contains(QStringLiteral("/shots/link/../cam.mov\""))) << timeline.toStdString();
}

TEST_F(ExportDriver, ReferenceOnlyTakeStartsAtFrameZeroAndCoversItsWholeMedia)
{
    ORVOTake take = twoClipTake();
    take.clips.removeLast();
    // A rate unlike the media's 30 fps shows which format takes its frame duration from where: the
    // timeline's from the take, the clip's from its file. Two seconds are 50 whole frames at 25
    // fps, so the duration stays 2/1s.
    take.timelineFPS = QStringLiteral("25");
    const QString folder = exportTake(take);
    const QString timeline = QString::fromUtf8(readAll(folder + QStringLiteral("/timeline.fcpxml")));
    EXPECT_TRUE(timeline.contains(QStringLiteral("lane=\"1\" offset=\"0/1s\" start=\"0s\" duration=\"2/1s\"")));
    EXPECT_TRUE(timeline.contains(QStringLiteral(
        "frameDuration=\"1/25s\" width=\"160\" height=\"90\"/><format id=\"format-1\" frameDuration=\"1/30s\"")));
    EXPECT_EQ(timeline.count(QStringLiteral("<asset-clip ")), 1);
}

TEST_F(ExportDriver, TakeChecksComeFirst)
{
    ORVOTake empty = twoClipTake();
    empty.clips.clear();
    // Two conditions fail at once here, no clips and no reference. The message shows that the
    // clips are checked first.
    empty.referenceCameraId.reset();
    DriftExportError error = failure(empty);
    EXPECT_EQ(error.kind(), DriftExportError::Kind::missing);
    EXPECT_EQ(error.description(), "The selected take has no clips.");

    // No reference, one that names no clip, and one that differs only in case: camera ids are
    // compared with case, so "CAM-A" does not stand for "cam-a".
    for (const std::optional<QString>& reference : {std::optional<QString>(),
             std::optional<QString>(QStringLiteral("cam-z")), std::optional<QString>(QStringLiteral("CAM-A"))}) {
        ORVOTake take = twoClipTake();
        take.referenceCameraId = reference;
        error = failure(take);
        EXPECT_EQ(error.kind(), DriftExportError::Kind::missing);
        EXPECT_EQ(error.description(), "Choose a reference camera before export.");
    }

    // The rate is read before any file is looked at.
    ORVOTake badRate = twoClipTake();
    badRate.timelineFPS = QStringLiteral("fast");
    badRate.clips[0].localPath = root.filePath(QStringLiteral("absent.mov"));
    error = failure(badRate);
    EXPECT_EQ(error.kind(), DriftExportError::Kind::invalid);
    EXPECT_EQ(error.description(), "Invalid timeline frame rate.");
}

TEST_F(ExportDriver, ClipChecksReportTheFirstFailingClip)
{
    const QString dangling = media + QStringLiteral("/dangling.mov");
    // QFile::link takes the target first and the link's name second. The target is never created,
    // so the link exists while the file behind it does not.
    ASSERT_TRUE(QFile::link(media + QStringLiteral("/nowhere.mov"), dangling));
    // Each case applies one change to a fresh valid take and names the refusal it must cause. A
    // folder in place of a file gets past the existence check and fails only on opening, hence its
    // different message with the same kind.
    const struct {
        const char* name;
        std::function<void(ORVOTake&)> change;
        DriftExportError::Kind kind;
        QString message;
    } cases[] = {
        {"not downloaded", [](ORVOTake& t) { t.clips[1].localPath.reset(); }, DriftExportError::Kind::missing,
            QStringLiteral("cam-b has not been downloaded.")},
        {"missing file", [this](ORVOTake& t) { t.clips[1].localPath = media + QStringLiteral("/gone.mov"); },
            DriftExportError::Kind::missing, QStringLiteral("Missing source: ") + media + QStringLiteral("/gone.mov")},
        {"dangling link", [&](ORVOTake& t) { t.clips[1].localPath = dangling; }, DriftExportError::Kind::missing,
            QStringLiteral("Missing source: ") + dangling},
        {"folder in place of the file", [this](ORVOTake& t) { t.clips[1].localPath = media; },
            DriftExportError::Kind::missing, QStringLiteral("Cannot open ") + media + QLatin1Char('.')},
        {"checksum", [](ORVOTake& t) { t.clips[1].sha256 = QString(64, QLatin1Char('0')); },
            DriftExportError::Kind::invalid, QStringLiteral("Checksum mismatch for cam-b.")},
        {"first failing clip wins",
            [](ORVOTake& t) {
                // Both clips are faulty. The absent path of cam-b could be noticed without reading
                // anything, yet cam-a comes first in the take and its checksum decides.
                t.clips[0].sha256 = QString(64, QLatin1Char('0'));
                t.clips[1].localPath.reset();
            },
            DriftExportError::Kind::invalid, QStringLiteral("Checksum mismatch for cam-a.")},
        {"no anchor meaning", [](ORVOTake& t) { t.clips[1].anchorMeaning.reset(); }, DriftExportError::Kind::invalid,
            QStringLiteral("cam-b does not have same-event media anchors.")},
        {"other anchor meaning", [](ORVOTake& t) { t.clips[1].anchorMeaning = QStringLiteral("same-event"); },
            DriftExportError::Kind::invalid, QStringLiteral("cam-b does not have same-event media anchors.")},
        {"fit refused", [](ORVOTake& t) { t.clips[1].anchors.removeLast(); }, DriftExportError::Kind::invalid,
            QStringLiteral("Need a positive duration and at least five verified anchors.")},
        // An infinite rate reads; the first clip then has no whole frame.
        {"infinite rate", [](ORVOTake& t) { t.timelineFPS = QStringLiteral("inf"); }, DriftExportError::Kind::invalid,
            QStringLiteral("No usable media remains for cam-a.")},
        // Every clip is checked before any is placed.
        // A rate that reads, but whose frame duration would be written as 0/1s.
        {"rate beyond a million frames", [](ORVOTake& t) { t.timelineFPS = QStringLiteral("2000000"); },
            DriftExportError::Kind::invalid, QStringLiteral("Invalid timeline frame rate.")},
        {"checksum before placement",
            [](ORVOTake& t) {
                // The infinite rate alone would be refused when cam-a is placed. Since the wrong
                // checksum of cam-b is reported instead, checking has to finish for every clip
                // before the first one is placed.
                t.timelineFPS = QStringLiteral("inf");
                t.clips[1].sha256 = QString(64, QLatin1Char('0'));
            },
            DriftExportError::Kind::invalid, QStringLiteral("Checksum mismatch for cam-b.")},
        {"ill-formed timeline", [](ORVOTake& t) { t.id = QStringLiteral("take\x01"); }, DriftExportError::Kind::invalid,
            QStringLiteral("The take id holds a character that the timeline cannot store.")},
        {"NUL in the folder name", [](ORVOTake& t) { t.id = QStringLiteral("take") + QChar(0); },
            DriftExportError::Kind::invalid, QStringLiteral("The export folder name is not valid.")},
    };
    for (const auto& c : cases) {
        ORVOTake take = twoClipTake();
        c.change(take);
        // Also checks after each case that the parent folder is still empty, which the next case
        // relies on.
        const DriftExportError error = failure(take);
        EXPECT_EQ(error.kind(), c.kind) << c.name;
        EXPECT_EQ(error.description(), c.message) << c.name;
    }
}

TEST_F(ExportDriver, MediaThatCannotBeInspectedStopsTheExport)
{
    const QString audioOnly = media + QStringLiteral("/audio.m4a");
    ASSERT_TRUE(QFile::copy(mediaFixture(QStringLiteral("audio-only.m4a")), audioOnly));
    ORVOTake take = twoClipTake();
    // Built with clip(), so the checksum is right and the refusal can only come from a later step.
    // The clip has no anchors either, which shows that its media is inspected before its anchors
    // are.
    take.clips[1] = clip(QStringLiteral("clip-b"), QStringLiteral("cam-b"), audioOnly);
    EXPECT_EQ(failure(take).description(), "Each clip must contain exactly one video track.");
}

// Goes through three things that can occupy the folder's name: a folder, a file and a dangling
// link. The helper failure() does not fit here because the parent is not empty.
TEST_F(ExportDriver, AnExistingDestinationIsNeverTouched)
{
    const QString taken = QDir(parent).filePath(folderName);
    ASSERT_TRUE(QDir().mkpath(taken));
    QFile marker(taken + QStringLiteral("/keep.txt"));
    ASSERT_TRUE(marker.open(QIODevice::WriteOnly));
    marker.write("mine");
    marker.close();
    try {
        exportTake(twoClipTake());
        ADD_FAILURE() << "exported over an existing folder";
    } catch (const DriftExportError& error) {
        EXPECT_EQ(error.kind(), DriftExportError::Kind::invalid);
        EXPECT_EQ(error.description(), "Export destination already exists.");
    }
    EXPECT_EQ(QDir(taken).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden), QStringList{"keep.txt"});
    EXPECT_EQ(readAll(taken + QStringLiteral("/keep.txt")), "mine");

    // A file of that name counts too.
    ASSERT_TRUE(QDir(taken).removeRecursively());
    // Creates an empty file under the folder's name; opening it for writing is enough.
    QFile file(taken);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    EXPECT_THROW(exportTake(twoClipTake()), DriftExportError);
    EXPECT_TRUE(QFileInfo(taken).isFile());

    // So does a link that points nowhere, which is left as it is.
    ASSERT_TRUE(QFile::remove(taken));
    // An existence test that follows links, such as QFileInfo::exists, answers false for this one.
    // The destination therefore has to be examined as a link too for the export to refuse it.
    ASSERT_TRUE(QFile::link(root.filePath(QStringLiteral("nowhere")), taken));
    try {
        exportTake(twoClipTake());
        ADD_FAILURE();
    } catch (const DriftExportError& error) {
        EXPECT_EQ(error.description(), "Export destination already exists.");
    }
    EXPECT_TRUE(QFileInfo(taken).isSymLink());
    // The export must not have created anything through the link either.
    EXPECT_FALSE(QFileInfo::exists(root.filePath(QStringLiteral("nowhere"))));
}

TEST_F(ExportDriver, ASecondExportInTheSameSecondLeavesTheFirstAlone)
{
    // The clock is fixed, so both exports compute the same folder name and the second has to be
    // refused. Cleaning up after that refusal must not remove the first folder, whose report is
    // compared byte by byte.
    const QString first = exportTake(twoClipTake());
    const QByteArray report = readAll(first + QStringLiteral("/alignment-report.json"));
    try {
        exportTake(twoClipTake());
        ADD_FAILURE();
    } catch (const DriftExportError& error) {
        EXPECT_EQ(error.description(), "Export destination already exists.");
    }
    EXPECT_EQ(readAll(first + QStringLiteral("/alignment-report.json")), report);
    EXPECT_EQ(QDir(parent).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList{folderName});
}

TEST_F(ExportDriver, FolderNameReplacesSlashesInTheNameOnly)
{
    // Slashes left in the ids would turn the folder name into several path levels. Both ids get a
    // dash instead, while the slashes of the parent path stay, so the result is a single folder
    // directly inside the parent.
    project.id = QStringLiteral("a/b");
    ORVOTake take = twoClipTake();
    take.id = QStringLiteral("t/1");
    const QString folder = exportTake(take);
    EXPECT_EQ(folder, parent + QStringLiteral("/Orvo_a-b_t-1_20250314-092653"));
    EXPECT_TRUE(QFileInfo(folder).isDir());
}

TEST_F(ExportDriver, AMissingParentFailsWithTheFileSystemError)
{
    const QString gone = root.filePath(QStringLiteral("no such parent"));
    // A parent that does not exist is an error of the file system, not a refusal of the take, and
    // callers can tell them apart by type. The first handler exists only to print the message if
    // the wrong type arrives. The parent must not be created along the way.
    try {
        DriftEngine::exportTake(project, twoClipTake(), gone, clock);
        ADD_FAILURE();
    } catch (const DriftExportError& error) {
        ADD_FAILURE() << error.what();
    } catch (const FileSystemError& error) {
        EXPECT_TRUE(error.description().contains(QStringLiteral("No such file or directory"))) << error.what();
    }
    EXPECT_FALSE(QFileInfo::exists(gone));
}

TEST_F(ExportDriver, AFailureAfterTheFolderWasMadeRemovesIt)
{
    // The reference clip's anchors are not fitted, only carried into the
    // manifest, where a NaN cannot be written: the timeline and the report
    // are on disk by then.
    ORVOTake take = twoClipTake();
    // Only the sourceSeconds value is not a number; that single field is enough to stop the
    // encoding of the manifest.
    take.clips[0].anchors
        = {TimingAnchor{.sourceSeconds = std::nan(""), .referenceSeconds = 0, .confidence = 1, .uncertaintyMs = 1}};
    try {
        exportTake(take);
        ADD_FAILURE() << "the export did not fail";
    } catch (const JsonEncodeError& error) {
        EXPECT_EQ(error.description(), "The document holds a number that is not finite.");
    }
    // The folder held two finished files at the moment of the error, so this proves that the
    // clean-up removes a folder with content.
    expectParentEmpty();
}

TEST_F(ExportDriver, AFullDiskFailsTheExportAndLeavesNoFolder)
{
    struct Case {
        const char* name;
        qint64 leftBytes;
    };
    // The timeline takes one page; the report does not fit after it.
    const Case cases[] = {{"space for the timeline only", 4096}, {"no space at all", 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case mounts a small disk of its own, so the filling of one does not carry over to
        // the next. The sources stay under root and remain readable while this disk is full.
        test::PrivateTmpfs disk(256 * 1024);
        if (!disk.unavailableReason().isEmpty())
            ORVO_SKIP_OR_FAIL(disk.unavailableReason().toStdString());
        const QString exports = disk.path() + QStringLiteral("/exports");
        // Has to come before the disk is filled, so that the export and not the set-up runs out of
        // space.
        ASSERT_TRUE(QDir().mkpath(exports));
        ASSERT_TRUE(disk.fillLeaving(c.leftBytes));
        try {
            DriftEngine::exportTake(project, twoClipTake(), exports, clock);
            ADD_FAILURE() << "the export did not fail";
        } catch (const FileSystemError& error) {
            EXPECT_TRUE(error.description().endsWith(QStringLiteral("No space left on device"))) << error.what();
        }
        // Removing what was begun has to work on a full disk as well, including the timeline
        // already written in the first case.
        EXPECT_EQ(QDir(exports).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden), QStringList());
    }
}

// Six clips of six different files, each of which shows if it were taken
// for another: cam-a is the reference, every other drifts by 500 ppm.
ORVOTake sixClipTake(const QString& folder)
{
    // Checks with EXPECT because the function returns a take. QFile::copy does not overwrite, so a
    // folder can be used for one call only.
    EXPECT_TRUE(QDir().mkpath(folder));
    const char* fixtures[]
        = {"plain.mov", "video-only.mov", "rotate-90.mov", "rotate-180.mov", "faststart.mov", "cover-art.mp4"};
    ORVOTake take{.id = QStringLiteral("take-7"),
        .referenceCameraId = QStringLiteral("cam-a"),
        .timelineFPS = QStringLiteral("30"),
        .clips = {}};
    for (int i = 0; i < 6; ++i) {
        // The index gives the letter: 0 is cam-a, 2 is cam-c, 5 is cam-f. The messages expected by
        // the tests below depend on this mapping and on the order of the fixtures.
        const QString camera = QStringLiteral("cam-") + QChar(u'a' + i);
        const QString path = folder + QLatin1Char('/') + camera + QStringLiteral(".mov");
        EXPECT_TRUE(QFile::copy(mediaFixture(QString::fromLatin1(fixtures[i])), path)) << fixtures[i];
        ORVOClip clip{.id = QStringLiteral("clip-") + camera,
            .cameraId = camera,
            .fileName = QFileInfo(path).fileName(),
            .localPath = path,
            .sha256 = digestOf(path)};
        // The reference needs no anchors. The other five share the same ones, so they differ only
        // by their files.
        if (i > 0) {
            clip.anchorMeaning = sameEvent;
            clip.anchors = anchorsFor(0.51, 1.0005);
        }
        take.clips.append(clip);
    }
    return take;
}

// What one clip at a time finds, clip by clip in take order, is what the
// export reports, whatever order the files were read in.
TEST_F(ExportDriver, ClipsReadSideBySideAreReportedAsReadOneByOne)
{
    const ORVOTake take = sixClipTake(root.filePath(QStringLiteral("six")));
    // Reading in parallel can finish in a different order on each run, so the export is repeated
    // to give a mix-up more chances to show.
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        // A parent for each round, because the fixed clock yields the same folder name every time
        // and the second round would otherwise be refused.
        const QString into = root.filePath(QStringLiteral("round-%1").arg(round));
        ASSERT_TRUE(QDir().mkpath(into));
        const QString folder = DriftEngine::exportTake(project, take, into, clock);
        const AlignmentReport report
            = AlignmentReport::decode(readAll(folder + QStringLiteral("/alignment-report.json")));
        ASSERT_EQ(report.clips.size(), take.clips.size());
        for (qsizetype i = 0; i < take.clips.size(); ++i) {
            const QString path = *take.clips[i].localPath;
            EXPECT_EQ(report.clips[i].cameraId, take.clips[i].cameraId);
            EXPECT_EQ(report.clips[i].path, path);
            // These direct calls handle one file at a time and so give the values to compare with.
            // As the six files differ, a digest or media record stored at the wrong index does not
            // match.
            EXPECT_EQ(report.clips[i].sha256, DriftEngine::sha256(path));
            EXPECT_EQ(report.clips[i].media, DriftEngine::mediaInfo(path));
        }
    }
}

TEST_F(ExportDriver, AmongSeveralClipsTheFirstFailingOneInTakeOrderWins)
{
    const QString audioOnly = media + QStringLiteral("/audio.m4a");
    ASSERT_TRUE(QFile::copy(mediaFixture(QStringLiteral("audio-only.m4a")), audioOnly));
    const QString zeros(64, QLatin1Char('0'));
    // Swaps in a file without video but with its correct digest, so that the clip passes the
    // checksum and fails only when its media is inspected.
    const auto audioFor = [&](ORVOClip& clip) {
        clip.localPath = audioOnly;
        clip.sha256 = digestOf(audioOnly);
    };
    // The cases pair faults found by different steps. In most of them the earlier clip fails in a
    // step that comes later or takes longer than the one that catches the other clip, so reporting
    // whichever error turns up first would give the wrong message.
    const struct {
        const char* name;
        std::function<void(ORVOTake&)> change;
        QString message;
    } cases[] = {
        {"two checksums",
            [&](ORVOTake& t) {
                t.clips[4].sha256 = zeros;
                t.clips[2].sha256 = zeros;
            },
            QStringLiteral("Checksum mismatch for cam-c.")},
        {"a checksum before a later clip that was never downloaded",
            [&](ORVOTake& t) {
                // The clip without a local path could be refused at once, whereas this mismatch is
                // known only after the whole file has been read. The earlier clip must still win.
                t.clips[1].sha256 = zeros;
                t.clips[3].localPath.reset();
            },
            QStringLiteral("Checksum mismatch for cam-b.")},
        {"a clip never downloaded before a later checksum",
            [&](ORVOTake& t) {
                t.clips[1].localPath.reset();
                t.clips[3].sha256 = zeros;
            },
            QStringLiteral("cam-b has not been downloaded.")},
        {"missing anchors before a later checksum",
            [&](ORVOTake& t) {
                t.clips[2].anchorMeaning.reset();
                t.clips[3].sha256 = zeros;
            },
            QStringLiteral("cam-c does not have same-event media anchors.")},
        {"media before later anchors and checksums",
            [&](ORVOTake& t) {
                audioFor(t.clips[1]);
                t.clips[2].anchorMeaning.reset();
                t.clips[5].sha256 = zeros;
            },
            QStringLiteral("Each clip must contain exactly one video track.")},
        {"a refused fit before a file that cannot be read",
            [&](ORVOTake& t) {
                // Leaves four anchors, one fewer than the fit needs. The folder given to the next
                // clip fails on opening, well before a fit could run if the clips were not put in
                // order.
                t.clips[2].anchors.removeLast();
                t.clips[3].localPath = media;
            },
            QStringLiteral("Need a positive duration and at least five verified anchors.")},
        {"a file that cannot be read before a checksum",
            [&](ORVOTake& t) {
                t.clips[3].localPath = media;
                t.clips[4].sha256 = zeros;
            },
            QStringLiteral("Cannot open ") + media + QLatin1Char('.')},
        {"within a clip the checksum before its media and anchors",
            [&](ORVOTake& t) {
                // One clip with three faults: wrong checksum, no video track and no anchor
                // meaning. Within a clip the checksum has the first say.
                audioFor(t.clips[2]);
                t.clips[2].sha256 = zeros;
                t.clips[2].anchorMeaning.reset();
            },
            QStringLiteral("Checksum mismatch for cam-c.")},
        {"the last clip's checksum before the first clip's placement",
            [&](ORVOTake& t) {
                // Placement of the first clip would fail because of the rate, but it must not
                // start until the last clip's file has been checked.
                t.timelineFPS = QStringLiteral("inf");
                t.clips[5].sha256 = zeros;
            },
            QStringLiteral("Checksum mismatch for cam-f.")},
    };
    // Built once because the copying and hashing need to happen only once. Each case changes its
    // own copy of the take, and none alters the six files.
    const ORVOTake six = sixClipTake(root.filePath(QStringLiteral("six")));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ORVOTake take = six;
        c.change(take);
        EXPECT_EQ(failure(take).description(), c.message);
    }
}

// The failing clip does not wait for the digest of a later clip that is
// being read beside it: the files of 4 TiB (holes only, so they take no
// space) would take hours to read.
TEST_F(ExportDriver, AFailingClipStopsTheReadingOfLaterOnes)
{
    const ORVOTake six = sixClipTake(root.filePath(QStringLiteral("six")));
    const QString huge = media + QStringLiteral("/huge.mov");
    {
        // The braces close the file before any export reads it. resize() extends it without
        // writing data, and the cast keeps the shift in 64 bits: 4 << 40 is 4,398,046,511,104
        // bytes, too large for an int. The file system must allow a file of that size.
        QFile file(huge);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        ASSERT_TRUE(file.resize(qint64(4) << 40));
    }
    // Gives the clips from index first onwards the huge file. Their digest is made up and need not
    // match, because the export has to end before any of them has been read through.
    const auto hugeFrom = [&](ORVOTake& t, qsizetype first) {
        for (qsizetype i = first; i < t.clips.size(); ++i) {
            t.clips[i].localPath = huge;
            t.clips[i].sha256 = QString(64, QLatin1Char('f'));
        }
    };
    // In each case an early clip fails in a different step: checksum, media inspection or anchors.
    // There is no time limit here, so an export that waited for the later digests would show as a
    // test that does not finish, not as a failed comparison.
    const struct {
        const char* name;
        std::function<void(ORVOTake&)> change;
        QString message;
    } cases[] = {
        {"a checksum",
            [&](ORVOTake& t) {
                t.clips[0].sha256 = QString(64, QLatin1Char('0'));
                hugeFrom(t, 1);
            },
            QStringLiteral("Checksum mismatch for cam-a.")},
        {"media that cannot be placed",
            [&](ORVOTake& t) {
                const QString audioOnly = media + QStringLiteral("/audio.m4a");
                // This case runs once in a fresh folder, so the copy finds no older file in its
                // way. Should it fail, digestOf reports that the file cannot be opened.
                QFile::copy(mediaFixture(QStringLiteral("audio-only.m4a")), audioOnly);
                t.clips[1].localPath = audioOnly;
                t.clips[1].sha256 = digestOf(audioOnly);
                hugeFrom(t, 2);
            },
            QStringLiteral("Each clip must contain exactly one video track.")},
        {"missing anchors",
            [&](ORVOTake& t) {
                t.clips[1].anchorMeaning.reset();
                hugeFrom(t, 2);
            },
            QStringLiteral("cam-b does not have same-event media anchors.")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ORVOTake take = six;
        c.change(take);
        EXPECT_EQ(failure(take).description(), c.message);
    }
}

// QCoro 0.8's waitFor never returns when the awaited task throws, so the
// refusal is caught inside a coroutine.
QCoro::Task<std::optional<DriftExportError>> refusalOf(QCoro::Task<QString> task)
{
    try {
        co_await task;
    } catch (const DriftExportError& error) {
        co_return error;
    }
    co_return std::nullopt;
}

TEST_F(ExportDriver, RunsOnAWorkerAndRethrowsTheEnginesOwnError)
{
    // waitFor runs an event loop until the task is done, which lets a plain test function use the
    // result directly.
    const QString folder = QCoro::waitFor(DriftEngine::exportTakeAsync(project, twoClipTake(), parent, clock));
    EXPECT_EQ(folder, QDir(parent).filePath(folderName));
    EXPECT_TRUE(QFileInfo::exists(folder + QStringLiteral("/timeline.fcpxml")));

    ORVOTake take = twoClipTake();
    take.clips[1].localPath.reset();
    // The parent "other" is never created, yet the expected error is about the clip: the clips are
    // checked before the destination is written to. A different parent also keeps the folder from
    // the first export out of this one.
    const std::optional<DriftExportError> error = QCoro::waitFor(
        refusalOf(DriftEngine::exportTakeAsync(project, take, root.filePath(QStringLiteral("other")), clock)));
    ASSERT_TRUE(error.has_value());
    EXPECT_EQ(error->kind(), DriftExportError::Kind::missing);
    EXPECT_EQ(error->description(), "cam-b has not been downloaded.");
}

} // namespace
} // namespace orvo
