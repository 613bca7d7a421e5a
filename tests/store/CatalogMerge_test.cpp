/*
 * Checks how mergeCatalog folds a phone's DeviceCatalog into an ORVOLibrary, and how
 * safeIdentifier turns free text into a name that fits one folder. The builders nest clips into
 * takes, takes into projects and projects into a catalog; mergeFailure then runs the merge and
 * hands back the refusal text. The merge tests work on a local library, except one that goes
 * through AppStore to see what a failure halfway leaves behind. A merge that throws may already
 * have changed the library, so a caller that wants all or nothing keeps a copy and puts it back.
 */
#include "StoreTestSupport.h"

#include "model/DriftExportError.h"
#include "store/CatalogMerge.h"
#include "store/SafeIdentifier.h"

#include <gtest/gtest.h>

using namespace orvo;
using namespace orvo::test;

namespace {

// Root-relative download URLs in a catalog resolve against this one. Its session query does not
// end up in a clip's remoteURL.
const QUrl catalogURL(QStringLiteral("https://192.168.1.20:8443/orvo/v1/catalog?session=s1"));

// The result passes the merge's clip checks as it stands: finalized, with video, a camera and a
// digest. Tests then spoil single fields, so a refusal can be traced to the field they touched.
CatalogClip catalogClip(const QString& id, const QString& camera, const QString& sha256 = QStringLiteral("aa"))
{
    return CatalogClip{.clipId = id,
        .cameraId = camera,
        .fileName = id + QStringLiteral(".mov"),
        .sizeBytes = 100,
        .sha256 = sha256,
        .downloadURL = QStringLiteral("/orvo/v1/files/") + id,
        .finalized = true,
        .mediaKind = QStringLiteral("video"),
        .hasVideo = true,
        .hasAudio = true};
}

CatalogTake catalogTake(const QString& id, QList<CatalogClip> clips = {})
{
    return CatalogTake{.takeId = id, .clips = std::move(clips)};
}

CatalogProject catalogProject(const QString& id, const QString& name, qint64 revision, QList<CatalogTake> takes = {})
{
    return CatalogProject{.projectId = id, .name = name, .revision = revision, .takes = std::move(takes)};
}

// Leaving unassigned at nullopt means the catalog has no such list, which is a different input
// from a list that is present but empty.
DeviceCatalog catalogOf(QList<CatalogProject> projects, std::optional<QList<CatalogTake>> unassigned = std::nullopt)
{
    return DeviceCatalog{.schemaVersion = 1,
        .deviceId = QStringLiteral("ABC-1"),
        .deviceName = QStringLiteral("Pixel 8"),
        .catalogRevision = 9,
        .generatedAt = std::nullopt,
        .projects = std::move(projects),
        .unassignedTakes = std::move(unassigned)};
}

// The refusal text of a merge, or empty when it succeeds.
QString mergeFailure(ORVOLibrary& lib, const DeviceCatalog& catalog)
{
    // The merge changes lib in place and nothing here restores it after a throw, so a test that
    // wants to compare must take its copy before the call.
    try {
        mergeCatalog(lib, catalog, catalogURL);
    } catch (const DriftExportError& error) {
        // Checked here once for the tests that use this helper: a refusal has to be of kind
        // invalid, whatever its text says.
        EXPECT_EQ(error.kind(), DriftExportError::Kind::invalid);
        return error.description();
    }
    return {};
}

// Reduces takes to their ids in stored order, so one comparison covers both which takes exist and
// how they are sorted.
QStringList idsOf(const QList<ORVOTake>& takes)
{
    QStringList ids;
    for (const ORVOTake& t : takes)
        ids << t.id;
    return ids;
}

QStringList camerasOf(const QList<ORVOClip>& clips)
{
    QStringList ids;
    for (const ORVOClip& c : clips)
        ids << c.cameraId;
    return ids;
}

} // namespace

TEST(SafeIdentifier, Table)
{
    struct Case {
        const char* input;
        const char* expected;
    };
    // Letters, numbers and underscores stay and are lower-cased, each other character becomes one
    // hyphen, and hyphens at the ends are dropped. Runs are not collapsed: two blanks give two
    // hyphens. In the passwd row the two dots and the first slash become three leading hyphens,
    // which are cut, and the second slash stays as a hyphen.
    const Case cases[] = {
        {"Pixel 8 Pro", "pixel-8-pro"},
        {"AB_c.d", "ab_c-d"},
        {" x ", "x"},
        {"3F2504E0-4F89-11D3-9A0C-0305E82C3301", "3f2504e0-4f89-11d3-9a0c-0305e82c3301"},
        {"---", ""},
        {"", ""},
        {"a  b", "a--b"},
        {"../etc/passwd", "etc-passwd"},
        {"Caf\u00c9", "caf\u00e9"},
        {"Cafe\u0301 2", "cafe\u0301-2"}, // a letter with its combining mark stays whole
        {"\u65e5\u672c \u30ab\u30e1\u30e9", "\u65e5\u672c-\u30ab\u30e1\u30e9"},
        {"\u00bd\u2167", "\u00bd\u2177"}, // other numbers and letter numbers stay
        {"\U0001F4F7cam", "cam"},
        {"\U0001F1E9\U0001F1EA-x", "x"}, // one flag is one character
        {"tab\there", "tab-here"},
        // Full lower-casing: a final sigma, a capital with a dot above.
        {"\u039f\u0394\u039f\u03a3", "\u03bf\u03b4\u03bf\u03c2"},
        {"\u0130stanbul", "i\u0307stanbul"},
        // A prepended mark joins the "/" after it into one character that
        // starts with a letter; the "/" still goes, so it is one folder name.
        {"\U000111C2/..\U000111C2/x", "\U000111C2---\U000111C2-x"},
        {"\U000111C2/", "\U000111C2"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.input);
        const QString safe = safeIdentifier(QString::fromUtf8(c.input));
        EXPECT_EQ(safe, QString::fromUtf8(c.expected));
        // Applied to each row, whatever its input: a slash left in the result would split one
        // folder name into two path parts.
        EXPECT_FALSE(safe.contains(QLatin1Char('/')) || safe.contains(QChar(u'\0')));
    }
}

TEST(CatalogMerge, RevisionRulesPerProject)
{
    struct Case {
        const char* name;
        std::optional<qint64> storedRevision;
        qint64 catalogRevision;
        QString expectedName; // empty: refused
        std::optional<qint64> expectedRevision;
        QString refusal;
    };
    // The library holds p as A and the catalog offers B, so the name shows which side won. A
    // higher revision replaces name and revision, a lower one is ignored without an error, and an
    // equal one with another name is refused because nothing decides between them. A missing
    // stored revision counts as 0: catalog 1 wins, 0 conflicts and -1 is older, which leaves the
    // stored revision absent.
    const Case cases[] = {
        {"newer renames", 2, 3, "B", 3, ""},
        {"equal with another name", 2, 2, "", {}, "Project ID p has conflicting names at revision 2."},
        {"older is ignored", 2, 1, "A", 2, ""},
        {"absent counts as 0", std::nullopt, 0, "", {}, "Project ID p has conflicting names at revision 0."},
        {"absent against 1", std::nullopt, 1, "B", 1, ""},
        {"negative is older than absent", std::nullopt, -1, "A", std::nullopt, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ORVOLibrary lib{.projects = {ORVOProject{.id = "p", .name = "A", .revision = c.storedRevision, .takes = {}}}};
        const ORVOLibrary before = lib;
        const QString failure = mergeFailure(lib, catalogOf({catalogProject("p", "B", c.catalogRevision)}));
        EXPECT_EQ(failure, c.refusal);
        if (!c.refusal.isEmpty()) {
            // Here the conflict sits in the first project of the catalog, so the library is still
            // untouched when the merge throws.
            EXPECT_EQ(lib, before);
            continue;
        }
        ASSERT_EQ(lib.projects.size(), 1);
        EXPECT_EQ(lib.projects[0].name, c.expectedName);
        EXPECT_EQ(lib.projects[0].revision, c.expectedRevision);
    }

    // A project the library does not know is added with the catalog's values.
    ORVOLibrary lib{.projects = {ORVOProject{.id = "z", .name = "Zulu", .revision = 1, .takes = {}}}};
    // The new project comes first because projects are sorted by name without regard to case. By
    // plain code units Zulu would precede alpha.
    EXPECT_EQ(mergeFailure(lib, catalogOf({catalogProject("n", "alpha", 5)})), QString());
    EXPECT_EQ(lib.projects[0], (ORVOProject{.id = "n", .name = "alpha", .revision = 5, .takes = {}}));
}

TEST(CatalogMerge, FailureInTheSecondProjectIsUndoneByTheCaller)
{
    StoreFolders folders;
    auto store = folders.makeStore();
    store->createProject(QStringLiteral("Zulu"));
    // The caller's share of the work: a copy from before the merge, to be put back when it throws.
    const ORVOLibrary copy = store->library();
    const QByteArray file = readFile(folders.libraryFile());

    // The take is wrong twice, since it names another project and its clip is not finalized. Which
    // message appears tells which check runs first.
    CatalogTake wrong = catalogTake("t2", {CatalogClip{.clipId = "c9", .finalized = false}});
    wrong.projectId = QStringLiteral("another");
    // The sound project stands before the broken one, so that something has been merged by the
    // time the failure comes.
    const DeviceCatalog catalog
        = catalogOf({catalogProject("p1", "First", 1, {catalogTake("t1", {catalogClip("c1", "cam-a")})}),
            catalogProject("p2", "Second", 1, {wrong})});
    int changes = 0;
    QObject::connect(store.get(), &AppStore::libraryChanged, [&changes] { ++changes; });
    try {
        AppStoreTestAccess::mergeCatalog(*store, catalog, catalogURL);
        FAIL() << "merged";
    } catch (const DriftExportError& error) {
        // Checked before any of the take's clips.
        EXPECT_EQ(error.description(), QStringLiteral("Take t2 carries the wrong project ID."));
    }
    // The signal fires although the merge throws, because p1 has reached the library. The two
    // projects are p1 and Zulu; p2 has left no trace.
    EXPECT_EQ(changes, 1);
    ASSERT_EQ(store->library().projects.size(), 2);
    EXPECT_EQ(store->library().projects[0].id, QStringLiteral("p1"));
    EXPECT_TRUE(store->activities().size() == 1 && !store->errorMessage()); // the merge reports nothing itself

    // Setting the library back undoes p1 in memory. The file needs no repair, since it still has
    // the bytes from before the merge.
    AppStoreTestAccess::setLibrary(*store, copy);
    EXPECT_EQ(store->library(), copy);
    EXPECT_EQ(readFile(folders.libraryFile()), file); // and saves nothing
}

TEST(CatalogMerge, IdentityRefusals)
{
    struct Case {
        const char* name;
        DeviceCatalog catalog;
        QString refusal;
    };
    DeviceCatalog noDevice = catalogOf({});
    noDevice.deviceName.clear();
    // Unassigned takes must come without a project ID. This one names p, so the catalog
    // contradicts itself about where the take belongs.
    CatalogTake carrying = catalogTake("u1");
    carrying.projectId = QStringLiteral("p");
    CatalogClip notVideo = catalogClip("c2", "cam-b");
    notVideo.hasVideo = false;
    // A clip that is not finalized and one without video get the same message, so each condition
    // needs a clip and a row of its own.
    CatalogClip notFinal = catalogClip("c2", "cam-b");
    notFinal.finalized = false;
    // The library starts empty, so each refusal stems from the catalog alone. That includes the
    // duplicate rows: a clip ID met earlier in the same catalog counts like one already stored,
    // even when, as in the last row, both takes are called t1.
    const Case cases[] = {
        {"device name missing", noDevice, "Catalog device identity is missing."},
        {"project name missing", catalogOf({catalogProject("p", "", 1)}), "Catalog project identity is missing."},
        {"project id missing", catalogOf({catalogProject("", "A", 1)}), "Catalog project identity is missing."},
        {"take id missing", catalogOf({catalogProject("p", "A", 1, {catalogTake("")})}), "Catalog take ID is missing."},
        {"unassigned take with a project", catalogOf({}, QList<CatalogTake>{carrying}),
            "An unassigned take unexpectedly carries a project ID."},
        {"clip not finalized",
            catalogOf({catalogProject("p", "A", 1, {catalogTake("t", {catalogClip("c1", "cam-a"), notFinal})})}),
            "Catalog clip c2 is not finalized video media."},
        {"clip without video", catalogOf({catalogProject("p", "A", 1, {catalogTake("t", {notVideo})})}),
            "Catalog clip c2 is not finalized video media."},
        {"one clip in two takes",
            catalogOf({catalogProject("p", "A", 1,
                {catalogTake("t1", {catalogClip("c1", "cam-a")}), catalogTake("t2", {catalogClip("c1", "cam-a")})})}),
            "Immutable clip ID c1 appears in multiple takes."},
        {"one clip in two projects",
            catalogOf({catalogProject("p", "A", 1, {catalogTake("t1", {catalogClip("c1", "cam-a")})}),
                catalogProject("q", "B", 1, {catalogTake("t1", {catalogClip("c1", "cam-a")})})}),
            "Immutable clip ID c1 appears in multiple projects."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh library for each row, because a refused merge can leave earlier parts of its
        // catalog behind.
        ORVOLibrary lib;
        EXPECT_EQ(mergeFailure(lib, c.catalog), c.refusal);
    }
}

TEST(CatalogMerge, HoldingProjectOfAPhone)
{
    ORVOLibrary lib;
    // Takes without a project go into a holding project derived from the phone. Device ID ABC-1
    // gives the id unassigned-abc-1, and the device name becomes part of the title.
    ASSERT_EQ(mergeFailure(lib, catalogOf({}, QList<CatalogTake>{catalogTake("u1", {catalogClip("c1", "cam-a")})})),
        QString());
    ASSERT_EQ(lib.projects.size(), 1);
    EXPECT_EQ(lib.projects[0].id, QStringLiteral("unassigned-abc-1"));
    EXPECT_EQ(lib.projects[0].name, QStringLiteral("Unassigned \u2014 Pixel 8"));
    EXPECT_EQ(lib.projects[0].revision, 1);

    // The same device ID under a new device name. The holding project is found again by its id and
    // keeps its first title, while the new clip records the name the phone has now.
    DeviceCatalog renamed = catalogOf({}, QList<CatalogTake>{catalogTake("u0", {catalogClip("c0", "cam-a")})});
    renamed.deviceName = QStringLiteral("Studio phone");
    ASSERT_EQ(mergeFailure(lib, renamed), QString());
    ASSERT_EQ(lib.projects.size(), 1);
    EXPECT_EQ(lib.projects[0].name, QStringLiteral("Unassigned \u2014 Pixel 8"));
    // u1 is missing from the second catalog and yet stays: a merge adds to the library and does
    // not remove what a catalog no longer lists. u0 came later but sorts first.
    EXPECT_EQ(idsOf(lib.projects[0].takes), (QStringList{"u0", "u1"}));
    EXPECT_EQ(lib.projects[0].takes[0].clips[0].deviceName, QStringLiteral("Studio phone"));

    ORVOLibrary empty;
    // A list that is present but empty must not create a holding project with nothing in it.
    ASSERT_EQ(mergeFailure(empty, catalogOf({}, QList<CatalogTake>{})), QString());
    EXPECT_TRUE(empty.projects.isEmpty());
}

TEST(CatalogMerge, TakeChecks)
{
    struct Case {
        const char* name;
        ORVOTake stored;
        CatalogTake incoming;
        QString refusal;
        QString expectedRate;
        std::optional<QString> expectedReference;
    };
    // Each incoming take starts as a bare t1 and a row sets one field, so the other take checks
    // have nothing to object to.
    auto incoming = [](auto change) {
        CatalogTake take = catalogTake("t1");
        change(take);
        return take;
    };
    // A stored rate of 30 is what a take has when none was given, so it yields to the catalog's
    // 24. Any other stored rate is firm: 25 refuses 24, but stays when the catalog is silent. A
    // reference camera known to one side only is taken over or kept; two different ones conflict.
    const Case cases[] = {
        {"stored 30 takes the catalog rate", ORVOTake{.id = "t1"},
            incoming([](CatalogTake& t) { t.timelineFPS = "24"; }), "", "24", {}},
        {"stored 25 against 24", ORVOTake{.id = "t1", .timelineFPS = "25"},
            incoming([](CatalogTake& t) { t.timelineFPS = "24"; }), "Take t1 has conflicting timeline frame rates.", "",
            {}},
        {"absent rate keeps the stored one", ORVOTake{.id = "t1", .timelineFPS = "25"}, catalogTake("t1"), "", "25",
            {}},
        {"reference taken over", ORVOTake{.id = "t1"}, incoming([](CatalogTake& t) { t.referenceCameraId = "cam-a"; }),
            "", "30", "cam-a"},
        {"reference kept", ORVOTake{.id = "t1", .referenceCameraId = "cam-b"}, catalogTake("t1"), "", "30", "cam-b"},
        {"references differ", ORVOTake{.id = "t1", .referenceCameraId = "cam-b"},
            incoming([](CatalogTake& t) { t.referenceCameraId = "cam-a"; }),
            "Take t1 has conflicting reference cameras.", "", {}},
        {"creation times differ", ORVOTake{.id = "t1", .createdAt = "2026-01-01T00:00:00Z"},
            incoming([](CatalogTake& t) { t.createdAt = "2026-01-01T00:00:01Z"; }),
            "Take t1 has conflicting creation times.", "", {}},
        {"captured names differ", ORVOTake{.id = "t1", .projectNameAtCapture = "A"},
            incoming([](CatalogTake& t) { t.projectNameAtCapture = "B"; }),
            "Take t1 has conflicting captured project names.", "", {}},
        {"captured revisions differ", ORVOTake{.id = "t1", .projectRevisionAtCapture = 1},
            incoming([](CatalogTake& t) { t.projectRevisionAtCapture = 2; }),
            "Take t1 has conflicting captured project revisions.", "", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Project id, name and revision equal those in the catalog, so the project check passes
        // and the take alone decides the outcome.
        ORVOLibrary lib{.projects = {ORVOProject{.id = "p", .name = "A", .revision = 1, .takes = {c.stored}}}};
        EXPECT_EQ(mergeFailure(lib, catalogOf({catalogProject("p", "A", 1, {c.incoming})})), c.refusal);
        if (!c.refusal.isEmpty())
            continue;
        const ORVOTake& take = lib.projects[0].takes[0];
        EXPECT_EQ(take.timelineFPS, c.expectedRate);
        EXPECT_EQ(take.referenceCameraId, c.expectedReference);
    }
}

TEST(CatalogMerge, LibraryClipsAndOrder)
{
    // Differs from the downloaded copy in file name and in the case of the digest, BB against bb,
    // and still has to be recognised as the same clip.
    CatalogClip withSidecar = catalogClip("c-b", "cam-B", "BB");
    withSidecar.timingSidecarURL = QStringLiteral("/orvo/v1/files/c-b.timing.json");
    withSidecar.anchors = QList<TimingAnchor>{
        TimingAnchor{.sourceSeconds = 1, .referenceSeconds = 2, .confidence = 1, .uncertaintyMs = 1}};
    // Set against the builder's default, so that the expected clip shows the flag comes from the
    // catalog.
    withSidecar.hasAudio = false;
    CatalogClip absolute = catalogClip("c-a", "Cam-a");
    absolute.downloadURL = QStringLiteral("https://192.168.1.20:8443/orvo/v1/files/c-a");
    CatalogClip broken = catalogClip("c-c", "cam-c");
    // The bracket is never closed, which makes the URL invalid. That does not refuse the clip; it
    // is merged without a remoteURL.
    broken.downloadURL = QStringLiteral("http://[not-a-host/x");

    // The library holds a take imported from a manifest, and c-b already
    // downloaded.
    const ORVOClip downloaded{.id = "c-b",
        .cameraId = "cam-B",
        .fileName = "old.mov",
        .localPath = "/rec/c-b.mov",
        .sizeBytes = 100,
        .sha256 = "bb",
        .deviceId = "ABC-1"};
    // The takes are stored out of order, and t3 is unknown to the catalog. After the merge t3 is
    // still there and t2 has been sorted in before it.
    ORVOLibrary lib{.projects = {ORVOProject{.id = "p",
                        .name = "A",
                        .revision = 1,
                        .takes = {ORVOTake{.id = "t3"}, ORVOTake{.id = "T1", .clips = {downloaded}}}}}};
    const DeviceCatalog catalog = catalogOf(
        {catalogProject("p", "A", 1, {catalogTake("T1", {withSidecar, broken, absolute}), catalogTake("t2")})});
    ASSERT_EQ(mergeFailure(lib, catalog), QString());

    const ORVOProject& project = lib.projects[0];
    EXPECT_EQ(idsOf(project.takes), (QStringList{"T1", "t2", "t3"}));
    const ORVOTake& take = project.takes[0];
    // The catalog lists the cameras as B, c, a, so this order comes from sorting the clips by
    // camera.
    EXPECT_EQ(camerasOf(take.clips), (QStringList{"Cam-a", "cam-B", "cam-c"}));

    // A mix of both sides. The localPath survives from the stored clip, while the file name, the
    // digest's spelling, the device name and the catalog revision come from the catalog. The
    // download URL has been resolved to an absolute one, but the timing sidecar URL stays as the
    // catalog wrote it.
    const ORVOClip expected{
        .id = "c-b",
        .cameraId = "cam-B",
        .fileName = "c-b.mov",
        .localPath = "/rec/c-b.mov",
        .remoteURL = "https://192.168.1.20:8443/orvo/v1/files/c-b",
        .sizeBytes = 100,
        .sha256 = "BB",
        .anchorMeaning = std::nullopt,
        .anchors = *withSidecar.anchors,
        .mediaKind = "video",
        .hasVideo = true,
        .hasAudio = false,
        .timingSidecarURL = "/orvo/v1/files/c-b.timing.json",
        .timingSidecarSHA256 = std::nullopt,
        .deviceId = "ABC-1",
        .deviceName = "Pixel 8",
        .originCatalogRevision = 9,
    };
    EXPECT_EQ(take.clips[1], expected);
    // An absolute download URL is taken over unchanged.
    EXPECT_EQ(take.clips[0].remoteURL, absolute.downloadURL);
    EXPECT_FALSE(take.clips[0].localPath);
    EXPECT_TRUE(take.clips[0].anchors.isEmpty());
    EXPECT_FALSE(take.clips[2].remoteURL);

    // Merging the same catalog again changes nothing.
    const ORVOLibrary once = lib;
    ASSERT_EQ(mergeFailure(lib, catalog), QString());
    // The second pass also meets the clip with the invalid URL and the one already downloaded, and
    // neither may turn into a conflict.
    EXPECT_EQ(lib, once);
}
