#include "StoreTestSupport.h"

#include "store/RecordingsTree.h"

#include <gtest/gtest.h>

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
