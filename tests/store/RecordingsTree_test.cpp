/*
 * Checks how a clip's ids become a place in the recordings folder. The first test covers
 * clipFilePaths, which turns project, take, camera and clip ids into four folder levels and
 * chooses the name of the partial file. The second builds a small library per case and covers
 * uniqueClipFilePaths, which must return those same paths when no other clip claims them, and
 * otherwise add a digest to the clip level.
 */
#include "StoreTestSupport.h"

#include "store/RecordingsTree.h"

#include <QCryptographicHash>
#include <QSet>

#include <gtest/gtest.h>

#include <algorithm>

using namespace orvo;

TEST(RecordingsTree, PathsOfAClip)
{
    struct Case {
        const char* name;
        QString project;
        QString take;
        QString camera;
        QString clip;
        QString fileName;
        qint64 nameMax;
        QString folder;
        QString partialName;
    };
    const QString longName = QString(251, QLatin1Char('n')) + QStringLiteral(".mov"); // 255 bytes
    // The expected folders are in lower case with a hyphen for a space or dot. For a long name,
    // 255 bytes plus 5 for .part exceed the limit, so the clip level names the partial file, as in
    // clip-7.part. A level of 252 characters would make 257, still too long, which leaves the
    // fixed name download.part.
    const Case cases[] = {
        {"plain ids", "P-1", "Take 1", "cam-A", "CLIP.1", "A001.mov", 255, "/r/p-1/take-1/cam-a/clip-1",
            "A001.mov.part"},
        // Ids with no folder-safe character keep their level: nothing lands
        // beside other projects' folders or in the recordings folder itself.
        {"dot-dot ids", "..", "..", "..", "..", "A.mov", 255, "/r/_/_/_/_", "A.mov.part"},
        {"slash and empty ids", "/", "", "/", "", "A.mov", 255, "/r/_/_/_/_", "A.mov.part"},
        {"one empty level", "p", "---", "cam", "c", "A.mov", 255, "/r/p/_/cam/c", "A.mov.part"},
        {"name too long for the part suffix", "p", "t", "cam", "Clip-7", longName, 255, "/r/p/t/cam/clip-7",
            "clip-7.part"},
        {"clip id too long as well", "p", "t", "cam", QString(252, QLatin1Char('c')), longName, 255,
            "/r/p/t/cam/" + QString(252, QLatin1Char('c')), "download.part"},
        {"empty clip level and a long name", "p", "t", "cam", "::", longName, 255, "/r/p/t/cam/_", "_.part"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ORVOClip clip{.id = c.clip, .cameraId = c.camera, .fileName = c.fileName};
        const ClipFilePaths paths = clipFilePaths(QStringLiteral("/r"), c.project, c.take, clip, c.nameMax);
        EXPECT_EQ(paths.folder, c.folder);
        EXPECT_EQ(paths.destination, c.folder + QLatin1Char('/') + c.fileName);
        EXPECT_EQ(paths.partial, c.folder + QLatin1Char('/') + c.partialName);
    }
}

namespace orvo {
// GoogleTest finds this by argument-dependent lookup, so it has to stand in the namespace of
// ClipFilePaths. It makes a failed comparison show the paths.
void PrintTo(const ClipFilePaths& paths, std::ostream* out)
{
    *out << paths.destination.toStdString() << " (partial " << paths.partial.toStdString() << ")";
}
} // namespace orvo

namespace {

// Expected suffix of a clip that has to move: a hyphen and the first 12 hex digits of a SHA-256
// over the three ids. The zero byte after each id keeps the boundaries in the hash, so "ab" and
// "c" do not give the same input as "a" and "bc". The ids go in unchanged, so Clip and clip, which
// share a usual folder, get different suffixes.
QString ownLevel(const QString& project, const QString& take, const QString& clip)
{
    const QByteArray identity = project.toUtf8() + '\0' + take.toUtf8() + '\0' + clip.toUtf8() + '\0';
    return QStringLiteral("-")
        + QString::fromLatin1(QCryptographicHash::hash(identity, QCryptographicHash::Sha256).toHex().left(12));
}

} // namespace

TEST(RecordingsTree, ClipsThatWouldShareAFileGetFoldersOfTheirOwn)
{
    struct Clip {
        QString take;
        QString camera;
        QString id;
        QString fileName;
        std::optional<QString> localPath; // such a clip is not downloaded again
        bool ownFolder; // expected: its usual clip level plus its own digest
    };
    struct Case {
        const char* name;
        QList<Clip> clips;
    };
    const QString longA = QString(251, QLatin1Char('a')) + QStringLiteral(".mov");
    const QString longB = QString(251, QLatin1Char('b')) + QStringLiteral(".mov");
    // Cam A with Clip and cam.a with clip both reduce to this folder.
    const QString usualClipA = QStringLiteral("/r/p1/t1/cam-a/clip");
    // When two clips still to be downloaded want the same file, both move, so neither depends on
    // which came first. Against a clip with a local file, just the other one moves. In the last
    // case the third id reduces to the folder the first clip moves to, the clip level plus its
    // digest; the third must therefore move as well, to a level that ends in two digests.
    const Case cases[] = {
        {"ids that stay apart keep their usual paths",
            {{"t1", "Cam A", "c1", "A.mov", {}, false}, {"t1", "Cam B", "c1", "A.mov", {}, false},
                {"t1", "Cam A", "c2", "A.mov", {}, false}, {"t2", "Cam A", "c1", "A.mov", {}, false}}},
        {"cameras and clip ids that differ only in case and punctuation",
            {{"t1", "Cam A", "Clip", "A.mov", {}, true}, {"t1", "cam.a", "clip", "A.mov", {}, true},
                {"t1", "cam.a", "other", "A.mov", {}, false}}},
        {"takes whose ids differ only in case",
            {{"t1", "Cam A", "Clip", "A.mov", {}, true}, {"T1", "Cam A", "Clip", "A.mov", {}, true}}},
        {"the same folder with other file names is no conflict",
            {{"t1", "Cam A", "Clip", "A.mov", {}, false}, {"t1", "cam.a", "clip", "B.mov", {}, false}}},
        {"a destination that is another clip's local file",
            {{"t1", "Cam A", "Clip", "A.mov", usualClipA + "/A.mov", false},
                {"t1", "cam.a", "clip", "A.mov", {}, true}}},
        {"a destination that is the local file of a clip of another take",
            {{"t2", "Cam A", "Clip", "A.mov", usualClipA + "//A.mov", false},
                {"t1", "cam.a", "clip", "A.mov", {}, true}}},
        {"a clip with its local file elsewhere still claims its place in the tree",
            {{"t1", "Cam A", "Clip", "A.mov", "/media/A.mov", false}, {"t1", "cam.a", "clip", "A.mov", {}, true}}},
        {"a file name that is another clip's partial file",
            {{"t1", "Cam A", "Clip", "A.mov", {}, true}, {"t1", "cam.a", "clip", "A.mov.part", {}, true}}},
        {"long file names that would share the clip-named partial file",
            {{"t1", "Cam A", "Clip", longA, {}, true}, {"t1", "cam.a", "clip", longB, {}, true}}},
        {"an id made to look like another clip's own folder",
            {{"t1", "Cam A", "Clip", "A.mov", {}, true}, {"t1", "cam.a", "clip", "A.mov", {}, true},
                {"t1", "cam a", "clip" + ownLevel("p1", "t1", "Clip"), "A.mov", {}, true}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (const bool reversed : {false, true}) {
            ORVOProject project{.id = QStringLiteral("p1"), .name = QStringLiteral("P")};
            for (const Clip& clip : c.clips) {
                // Takes are matched by exact id, so t1 and T1 become two takes. The pointer is
                // used before the list can grow again, which could move its elements.
                ORVOTake* take = nullptr;
                for (ORVOTake& each : project.takes)
                    if (each.id == clip.take)
                        take = &each;
                if (!take)
                    take = &project.takes.emplaceBack(ORVOTake{.id = clip.take, .timelineFPS = QStringLiteral("30")});
                take->clips.append(ORVOClip{
                    .id = clip.id, .cameraId = clip.camera, .fileName = clip.fileName, .localPath = clip.localPath});
            }
            // The outcome does not depend on the stored order.
            if (reversed) {
                std::reverse(project.takes.begin(), project.takes.end());
                for (ORVOTake& take : project.takes)
                    std::reverse(take.clips.begin(), take.clips.end());
            }
            const ORVOLibrary library{.projects = {project}};

            // Paths already taken in this case. Local files go in first, and cleaned, so that the
            // spelling with a double slash compares equal to a computed path.
            QSet<QString> files;
            for (const Clip& clip : c.clips)
                if (clip.localPath)
                    files << QDir::cleanPath(*clip.localPath);
            for (const Clip& clip : c.clips) {
                if (clip.localPath)
                    continue;
                SCOPED_TRACE((clip.take + " " + clip.camera + " " + clip.id).toStdString());
                const ORVOClip record{.id = clip.id, .cameraId = clip.camera, .fileName = clip.fileName};
                const ClipFilePaths usual
                    = clipFilePaths(QStringLiteral("/r"), QStringLiteral("p1"), clip.take, record);
                const ClipFilePaths paths
                    = uniqueClipFilePaths(QStringLiteral("/r"), library, QStringLiteral("p1"), clip.take, record);
                if (clip.ownFolder) {
                    // Just the clip level gets the suffix; the levels above it and the file name
                    // stay the same.
                    EXPECT_EQ(paths.folder, usual.folder + ownLevel("p1", clip.take, clip.id));
                    EXPECT_EQ(paths.destination, paths.folder + QLatin1Char('/') + clip.fileName);
                } else {
                    EXPECT_EQ(paths, usual);
                }
                // Looking before adding compares each clip with the ones before it, which covers
                // every pair. Partial files count as well as destinations.
                EXPECT_FALSE(files.contains(paths.destination) || files.contains(paths.partial));
                files << paths.destination << paths.partial;
            }
        }
    }
}
