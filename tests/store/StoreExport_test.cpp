/*
 * Exports a selected take through AppStore and checks the folder written, the store's state
 * afterwards and the signals sent on the way. Two short clips are encoded once per process and
 * described as a downloaded take, which ExportFixture places in a fresh store while recording
 * revealed files and busy changes. A test selects a project and take, waits for the export
 * coroutine, then reads the alert, the activity log and the export folder. The success test also
 * imports the written manifest again, so export and import are held to the same data. The clips
 * need an ffmpeg with libx264.
 */
#include "StoreTestSupport.h"

#include "export/DriftEngine.h"
#include "support/TestEnvironment.h"

#include <QCoroTask>
#include <QDir>
#include <QFileInfo>

#include <gtest/gtest.h>

using namespace orvo;
using namespace orvo::test;

namespace {

// A one-second clip, made by ffmpeg at test time.
QString makeClip(const QString& folder, const QString& name, const char* source)
{
    QDir().mkpath(folder);
    const QString path = folder + QLatin1Char('/') + name;
    QByteArray output;
    // "testsrc2" becomes the generated input "testsrc2=size=160x90:rate=30", which -t 1 cuts after
    // 30 frames. With -nostdin ffmpeg leaves the terminal input of the test run alone.
    const int status = runProgram({"ffmpeg", "-nostdin", "-loglevel", "error", "-y", "-f", "lavfi", "-i",
                                      QStringLiteral("%1=size=160x90:rate=30").arg(QString::fromUtf8(source)), "-t",
                                      "1", "-c:v", "libx264", "-preset", "ultrafast", "-pix_fmt", "yuv420p", path},
        &output);
    // A fatal ASSERT does not compile in a function that returns a value, so a failed encode is
    // recorded here and the path is still returned.
    EXPECT_EQ(status, 0) << output.toStdString();
    return path;
}

// Anchors that put the clip 0.1 s after the reference camera.
QList<TimingAnchor> anchorsOffsetBy(double offset)
{
    QList<TimingAnchor> anchors;
    // The points lie 0.225 s apart and span nearly the whole one-second clip. With an offset of
    // 0.1 the first pairs source 0.05 with reference 0.15, the last 0.95 with 1.05.
    for (double s : {0.05, 0.275, 0.5, 0.725, 0.95})
        anchors.append(
            TimingAnchor{.sourceSeconds = s, .referenceSeconds = s + offset, .confidence = 0.9, .uncertaintyMs = 1});
    return anchors;
}

// The digest is computed from the file itself, so the file must exist before the call. The clip
// then passes the export's checksum test until a case changes the digest.
ORVOClip downloadedClip(const QString& id, const QString& camera, const QString& path)
{
    return ORVOClip{.id = id,
        .cameraId = camera,
        .fileName = QFileInfo(path).fileName(),
        .localPath = path,
        .sha256 = DriftEngine::sha256(path),
        .mediaKind = QStringLiteral("video"),
        .deviceId = QStringLiteral("dev-1"),
        .deviceName = QStringLiteral("Phone")};
}

// Two clips made once for the whole suite; each test copies what it needs
// into its own library.
struct Media {
    // Must stay above the two paths: members are initialised in declaration order and both
    // initialisers write into this folder.
    QTemporaryDir folder;
    QString a = makeClip(folder.path(), QStringLiteral("A001.mov"), "testsrc2");
    QString b = makeClip(folder.path(), QStringLiteral("B001.mov"), "testsrc");
};

const Media& media()
{
    // Built on the first call, so ffmpeg runs inside the first test that needs a clip and the
    // folder lives until the process exits.
    static const Media made;
    return made;
}

// The take is complete enough to export: cam-a is the reference and carries no anchors, cam-b is
// tied to it by anchors. The refusal cases start from this library and spoil one field each.
ORVOLibrary exportableLibrary()
{
    ORVOClip a = downloadedClip(QStringLiteral("clip-a"), QStringLiteral("cam-a"), media().a);
    a.sha256 = a.sha256.toUpper(); // stored digests compare without regard to case
    ORVOClip b = downloadedClip(QStringLiteral("clip-b"), QStringLiteral("cam-b"), media().b);
    b.anchorMeaning = QStringLiteral("same-event-reference-media-seconds");
    b.anchors = anchorsOffsetBy(0.1);
    const ORVOTake take{.id = "t1",
        .projectNameAtCapture = "Harbour",
        .projectRevisionAtCapture = 2,
        .createdAt = "2026-03-14T09:26:53Z",
        .referenceCameraId = "cam-a",
        .timelineFPS = "30",
        .sourceManifestPath = std::nullopt,
        .clips = {a, b}};
    return ORVOLibrary{.projects = {ORVOProject{.id = "p1", .name = "Harbour", .revision = 2, .takes = {take}}}};
}

// The callbacks below capture this, so a fixture has to stay where it was constructed. The store
// is declared after the folders and both recording lists, and is therefore destroyed before them.
struct ExportFixture {
    StoreFolders folders;
    QStringList revealed;
    QList<bool> busyChanges;
    std::unique_ptr<AppStore> store;
    QString parent = folders.root() + QStringLiteral("/exports");

    explicit ExportFixture(ORVOLibrary lib = exportableLibrary())
    {
        AppStoreServices services = StoreFolders::pinnedServices();
        services.revealFile = [this](const QString& path) {
            EXPECT_TRUE(store->isBusy()); // revealed before the busy flag drops
            revealed << path;
        };
        store = folders.makeStore(services);
        // Sets the library in memory without writing it, which lets the success test conclude from
        // an absent library file that the export saved nothing.
        AppStoreTestAccess::setLibrary(*store, std::move(lib));
        QObject::connect(store.get(), &AppStore::isBusyChanged, [this] { busyChanges << store->isBusy(); });
        // The export does not create its parent folder; the test with a missing one expects a
        // failure.
        QDir().mkpath(parent);
    }

    void select(std::optional<QString> project, std::optional<QString> take)
    {
        store->setSelectedProjectID(std::move(project));
        store->setSelectedTakeID(std::move(take));
    }
};

} // namespace

TEST(ExportSelectedTake, SuccessLogsRevealsAndLeavesTheLibrary)
{
    ExportFixture f;
    f.select(QStringLiteral("p1"), QStringLiteral("t1"));
    // A successful export must neither clear nor replace an alert that is already showing. The
    // import further down is held to the same text.
    f.store->setErrorMessage(QStringLiteral("an earlier alert"));
    const ORVOLibrary before = f.store->library();

    QCoro::Task<> running = f.store->exportSelectedTake(f.parent);
    // The export runs on a worker: the caller gets control back at once.
    EXPECT_TRUE(f.store->isBusy());
    // Runs an event loop until the coroutine ends, so work that resumes on this thread can still
    // be delivered.
    QCoro::waitFor(running);

    const QStringList made = QDir(f.parent).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    ASSERT_EQ(made.size(), 1);
    EXPECT_TRUE(made[0].startsWith(QStringLiteral("Orvo_p1_t1_"))) << made[0].toStdString();
    const QString folder = f.parent + QLatin1Char('/') + made[0];
    EXPECT_EQ(f.store->activities()[0].message, QStringLiteral("Created Resolve export ") + made[0] + QLatin1Char('.'));
    EXPECT_FALSE(f.store->activities()[0].isError);
    EXPECT_EQ(f.revealed, QStringList{folder + QStringLiteral("/timeline.fcpxml")});
    EXPECT_TRUE(QFileInfo(f.revealed.value(0)).isFile());
    EXPECT_EQ(f.busyChanges, (QList<bool>{true, false}));
    EXPECT_EQ(f.store->errorMessage(), QStringLiteral("an earlier alert"));
    EXPECT_EQ(f.store->library(), before);
    EXPECT_FALSE(QFileInfo::exists(f.folders.libraryFile())); // nothing saved

    // The package's manifest comes back through the store: the same take,
    // clip for clip, and a fresh library gets the same clips.
    f.store->importManifest(folder + QStringLiteral("/source-manifest.json"));
    ASSERT_EQ(f.store->errorMessage(), QStringLiteral("an earlier alert"));
    EXPECT_EQ(f.store->activities()[0].message, QStringLiteral("Imported take t1 with 2 camera clip(s)."));
    // Importing into the store that made the export updates the existing take in place: its
    // creation time survives and the manifest path is the one difference.
    ORVOLibrary expected = before;
    expected.projects[0].takes[0].sourceManifestPath = folder + QStringLiteral("/source-manifest.json");
    EXPECT_EQ(f.store->library(), expected);

    StoreFolders elsewhere;
    auto fresh = elsewhere.makeStore();
    fresh->importManifest(folder + QStringLiteral("/source-manifest.json"));
    ASSERT_FALSE(fresh->errorMessage()) << fresh->errorMessage()->toStdString();
    expected.projects[0].takes[0].createdAt = std::nullopt; // a manifest carries no creation time
    EXPECT_EQ(fresh->library(), expected);
}

TEST(ExportSelectedTake, EngineRefusalIsReported)
{
    struct Case {
        const char* name;
        std::function<void(ORVOTake&)> change;
        QString message;
    };
    const Case cases[] = {
        {"clip not downloaded", [](ORVOTake& t) { t.clips[1].localPath = std::nullopt; },
            "Resolve export failed: cam-b has not been downloaded."},
        {"checksum mismatch", [](ORVOTake& t) { t.clips[1].sha256 = QString(64, QLatin1Char('0')); },
            "Resolve export failed: Checksum mismatch for cam-b."},
        {"no reference camera", [](ORVOTake& t) { t.referenceCameraId = std::nullopt; },
            "Resolve export failed: Choose a reference camera before export."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ORVOLibrary lib = exportableLibrary();
        c.change(lib.projects[0].takes[0]);
        // The fixture takes its own copy, so lib remains the reference for the comparison at the
        // end of the loop.
        ExportFixture f(lib);
        f.select(QStringLiteral("p1"), QStringLiteral("t1"));
        QCoro::waitFor(f.store->exportSelectedTake(f.parent));
        EXPECT_EQ(f.store->errorMessage(), c.message);
        ASSERT_EQ(f.store->activities().size(), 1);
        EXPECT_EQ(f.store->activities()[0].message, c.message);
        EXPECT_TRUE(f.store->activities()[0].isError);
        EXPECT_EQ(f.busyChanges, (QList<bool>{true, false}));
        EXPECT_TRUE(f.revealed.isEmpty());
        // A refused export leaves nothing behind, not even an empty export folder.
        EXPECT_TRUE(QDir(f.parent).isEmpty());
        EXPECT_EQ(f.store->library(), lib);
    }
}

// The text after the prefix depends on the system, so the test asks just that some reason follows
// it.
TEST(ExportSelectedTake, MissingParentFolderIsAFileSystemFailure)
{
    ExportFixture f;
    f.select(QStringLiteral("p1"), QStringLiteral("t1"));
    QCoro::waitFor(f.store->exportSelectedTake(f.parent + QStringLiteral("/gone")));
    ASSERT_TRUE(f.store->errorMessage());
    EXPECT_TRUE(f.store->errorMessage()->startsWith(QStringLiteral("Resolve export failed: ")));
    EXPECT_GT(f.store->errorMessage()->size(), QStringLiteral("Resolve export failed: ").size());
    EXPECT_FALSE(f.store->isBusy());
    EXPECT_TRUE(f.revealed.isEmpty());
}

TEST(ExportSelectedTake, SilentWithoutASelectedProjectOrTake)
{
    struct Case {
        const char* name;
        std::optional<QString> project;
        std::optional<QString> take;
    };
    const Case cases[] = {
        {"nothing selected", std::nullopt, std::nullopt},
        {"project missing", QStringLiteral("gone"), QStringLiteral("t1")},
        {"no take selected", QStringLiteral("p1"), std::nullopt},
        {"take missing", QStringLiteral("p1"), QStringLiteral("t9")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ExportFixture f;
        f.select(c.project, c.take);
        QCoro::waitFor(f.store->exportSelectedTake(f.parent));
        EXPECT_TRUE(f.store->activities().isEmpty());
        EXPECT_FALSE(f.store->errorMessage());
        // The busy flag never moved, so the selection is checked before the export counts as
        // started.
        EXPECT_TRUE(f.busyChanges.isEmpty());
        EXPECT_TRUE(f.revealed.isEmpty());
        EXPECT_TRUE(QDir(f.parent).isEmpty());
    }
}
