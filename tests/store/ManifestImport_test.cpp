/*
 * Checks the import of a source manifest into the store, from reading the JSON file through the
 * project, take and clip checks to the saved library, and then mergeClip on its own. A store test
 * builds an ImportFixture, seeds the library where it needs a starting state, imports a manifest
 * file and reads back library, selection, activities and error message. expectRefused wraps an
 * import that has to fail and demands that it changes nothing in memory or on disk. Activities are
 * read at index 0 because the newest entry stands first.
 */
#include "StoreTestSupport.h"

#include "model/DriftExportError.h"
#include "store/ClipMerge.h"
#include "store/ManifestImport.h"

#include <QDir>

#include <gtest/gtest.h>

using namespace orvo;
using namespace orvo::test;

namespace {

// Describes take t1 with reference camera cam-a and no clips, so a test varies only what it is
// about. For name and revision, nullopt means the manifest does not state them, which the import
// treats differently from a stated value.
SourceManifest manifestFor(const QString& projectID, std::optional<QString> name, std::optional<qint64> revision)
{
    return SourceManifest{
        .schemaVersion = 1,
        .projectId = projectID,
        .projectName = std::move(name),
        .projectRevision = revision,
        .projectNameAtCapture = std::nullopt,
        .projectRevisionAtCapture = std::nullopt,
        .takeId = QStringLiteral("t1"),
        .referenceCameraId = QStringLiteral("cam-a"),
        .timelineFPS = std::nullopt,
        .clips = {},
    };
}

// A null clipID leaves the id absent, while an empty string is passed on as an empty id, which the
// import refuses. The path follows from the camera, so two clips of one camera name the same file.
SourceClip sourceClip(const char* clipID, const char* cameraID, const char* sha256)
{
    return SourceClip{.clipId = clipID ? std::optional<QString>(QString::fromUtf8(clipID)) : std::nullopt,
        .cameraId = QString::fromUtf8(cameraID),
        .takeId = QStringLiteral("t1"),
        .path = QString::fromUtf8(cameraID) + QStringLiteral(".mov"),
        .sha256 = QString::fromUtf8(sha256)};
}

QString writeManifest(
    const QString& folder, const SourceManifest& manifest, const QString& name = QStringLiteral("m.json"))
{
    const QString path = folder + QLatin1Char('/') + name;
    // The manifest goes through its own encoding into a real file, so the import under test also
    // has to read and decode it.
    writeFile(path, manifest.encode());
    return path;
}

QString failureOf(AppStore& store)
{
    // Without an error this gives a visible marker, so a comparison with an expected message fails
    // with a readable text.
    return store.errorMessage().value_or(QStringLiteral("<no error>"));
}

// The order of the members matters. The store and the manifests path are both made from folders,
// which must therefore be declared first; on destruction the store goes before the folders it was
// made from.
struct ImportFixture {
    StoreFolders folders;
    std::unique_ptr<AppStore> store = folders.makeStore();
    QString manifests = folders.root() + QStringLiteral("/manifests");

    // Imports and checks that exactly the failure `expected` was reported,
    // with library, selection and file untouched.
    void expectRefused(const QString& path, const QString& expected)
    {
        // A copy by value. A reference into the store would compare the library with itself after
        // the import and prove nothing.
        const ORVOLibrary before = store->library();
        const auto project = store->selectedProjectID();
        const auto take = store->selectedTakeID();
        // Empty bytes stand for a library file that does not exist yet. In that case the refused
        // import must not create one either.
        const QByteArray file
            = QFileInfo::exists(folders.libraryFile()) ? readFile(folders.libraryFile()) : QByteArray();
        store->importManifest(path);
        EXPECT_EQ(failureOf(*store), QStringLiteral("Manifest import failed: ") + expected);
        // A failure is reported in two places with the same text: as the store's error message and
        // as the newest activity, marked as an error.
        EXPECT_EQ(store->activities()[0].message, failureOf(*store));
        EXPECT_TRUE(store->activities()[0].isError);
        EXPECT_EQ(store->library(), before);
        EXPECT_EQ(store->selectedProjectID(), project);
        EXPECT_EQ(store->selectedTakeID(), take);
        if (file.isEmpty()) {
            EXPECT_FALSE(QFileInfo::exists(folders.libraryFile()));
        } else {
            EXPECT_EQ(readFile(folders.libraryFile()), file);
        }
    }
};

} // namespace

TEST(ManifestImport, ImportsAFixtureTake)
{
    ImportFixture f;
    // Gives the import a second project to sort against: Harbour is added later and still has to
    // come first.
    f.store->createProject(QStringLiteral("Zulu"));
    const QString path = placeFixture(QStringLiteral("harbour-take1.json"), f.manifests);
    f.store->importManifest(path);

    ASSERT_FALSE(f.store->errorMessage()) << failureOf(*f.store).toStdString();
    ASSERT_EQ(f.store->library().projects.size(), 2);
    const ORVOProject& project = f.store->library().projects[0]; // sorted by name
    EXPECT_EQ(project.id, QStringLiteral("p-harbour"));
    EXPECT_EQ(project.name, QStringLiteral("Harbour"));
    EXPECT_EQ(project.revision, 3);
    ASSERT_EQ(project.takes.size(), 1);
    const ORVOTake& take = project.takes[0];
    EXPECT_EQ(take.id, QStringLiteral("t1"));
    EXPECT_EQ(take.projectNameAtCapture, QStringLiteral("Harbour"));
    EXPECT_EQ(take.projectRevisionAtCapture, 3);
    EXPECT_EQ(take.referenceCameraId, QStringLiteral("cam-a"));
    EXPECT_EQ(take.timelineFPS, QStringLiteral("25"));
    EXPECT_EQ(take.sourceManifestPath, path);
    EXPECT_FALSE(take.createdAt);

    ASSERT_EQ(take.clips.size(), 3);
    // Shows what a manifest fills and what it leaves open. The size, the media kind and flags, the
    // remote URL and the catalog revision must stay absent rather than get a made-up value. The
    // media path is resolved against the manifest's folder, while the timing sidecar is stored as
    // written.
    const ORVOClip expectedB{
        .id = "t1::cam-b", // derived from the manifest's take, not the clip's
        .cameraId = "cam-b",
        .fileName = "B001.mov",
        .localPath = f.manifests + QStringLiteral("/B001.mov"),
        .remoteURL = std::nullopt,
        .sizeBytes = std::nullopt,
        .sha256 = "bb22",
        .anchorMeaning = "same-event-reference-media-seconds",
        .anchors = {TimingAnchor{.sourceSeconds = 1, .referenceSeconds = 1.5, .confidence = 0.9, .uncertaintyMs = 2}},
        .mediaKind = std::nullopt,
        .hasVideo = std::nullopt,
        .hasAudio = std::nullopt,
        .timingSidecarURL = "timing/B001.json", // not resolved
        .timingSidecarSHA256 = "dd44",
        .deviceId = std::nullopt,
        .deviceName = std::nullopt,
        .originCatalogRevision = std::nullopt,
    };
    EXPECT_EQ(take.clips[1], expectedB);
    // The three clips cover a file in a subfolder, one right beside the manifest and one outside
    // its folder under an absolute path.
    EXPECT_EQ(take.clips[0].localPath, f.manifests + QStringLiteral("/media/A001.mov"));
    // The digest keeps the capitals of the manifest; it is not normalised when stored.
    EXPECT_EQ(take.clips[0].sha256, QStringLiteral("AA11"));
    EXPECT_EQ(take.clips[0].deviceName, QStringLiteral("Phone A"));
    EXPECT_EQ(take.clips[2].localPath, QStringLiteral("/srv/footage/C001.mov"));
    EXPECT_EQ(take.clips[2].fileName, QStringLiteral("C001.mov"));

    // A successful import moves the selection to the project and take it brought in.
    EXPECT_EQ(f.store->selectedProjectID(), QStringLiteral("p-harbour"));
    EXPECT_EQ(f.store->selectedTakeID(), QStringLiteral("t1"));
    EXPECT_EQ(f.store->activities()[0].message, QStringLiteral("Imported take t1 with 3 camera clip(s)."));
    EXPECT_FALSE(f.store->activities()[0].isError);
    // A second store over the same folders has to load the library from disk, so this shows that
    // the import was saved and that each field survives writing and reading.
    EXPECT_EQ(f.folders.makeStore()->library(), f.store->library());
}

TEST(ManifestImport, PathResolution)
{
    struct Case {
        const char* path;
        const char* expected;
    };
    // With base /x, clips/../a.mov loses its detour and becomes /x/a.mov, while ../a.mov climbs
    // out of the base to /a.mov, which is allowed. An absolute path ignores the base but is still
    // cleaned up. A tilde is an ordinary folder name and is not expanded to a home folder.
    const Case cases[] = {
        {"clips/../a.mov", "/x/a.mov"},
        {"./a.mov", "/x/a.mov"},
        {"../a.mov", "/a.mov"},
        {"/abs/./b/../c.mov", "/abs/c.mov"},
        {"sub dir/\u00e9.mov", "/x/sub dir/\u00e9.mov"},
        {"~/a.mov", "/x/~/a.mov"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(resolveManifestPath(QString::fromUtf8(c.path), QStringLiteral("/x")), QString::fromUtf8(c.expected));
    }
}

TEST(ManifestImport, RefusesABrokenOrForeignFile)
{
    ImportFixture f;
    f.store->createProject(QStringLiteral("Zulu")); // so that library.json exists
    // Both fixtures go through expectRefused, so the file that createProject wrote must also keep
    // its bytes.
    f.expectRefused(placeFixture(QStringLiteral("schema-version-2.json"), f.manifests),
        QStringLiteral("Unsupported source manifest version."));
    f.expectRefused(placeFixture(QStringLiteral("control-character-path.json"), f.manifests),
        QStringLiteral("The path of the clip for camera cam-a holds a control character."));

    const QString missing = f.manifests + QStringLiteral("/missing.json");
    // Only the start of the message is pinned here, up to the path. expectRefused compares the
    // whole text, so it does not fit this case.
    f.store->importManifest(missing);
    EXPECT_TRUE(failureOf(*f.store).startsWith(QStringLiteral("Manifest import failed: Could not read \"") + missing))
        << failureOf(*f.store).toStdString();

    // Well-formed JSON that leaves out the reference camera. The message has to mention that
    // field, so that the user can find what is absent.
    writeFile(f.manifests + QStringLiteral("/no-reference.json"),
        R"({"schemaVersion": 1, "projectId": "p", "takeId": "t", "clips": []})");
    f.store->importManifest(f.manifests + QStringLiteral("/no-reference.json"));
    EXPECT_TRUE(failureOf(*f.store).startsWith(QStringLiteral("Manifest import failed: ")));
    EXPECT_TRUE(failureOf(*f.store).contains(QStringLiteral("referenceCameraId"))) << failureOf(*f.store).toStdString();
    // Still just Zulu: none of the four refused files has left a project behind.
    EXPECT_EQ(f.store->library().projects.size(), 1);
}

TEST(ManifestImport, ProjectRevisionAndNameMatrix)
{
    const QString conflict = QStringLiteral("Project ID p has conflicting names at the same revision.");
    struct Case {
        const char* name;
        std::optional<qint64> storedRevision;
        std::optional<QString> manifestName;
        std::optional<qint64> manifestRevision;
        QString expectedName; // empty: refused with `conflict`
        std::optional<qint64> expectedRevision;
    };
    // The stored project p is named A. Revision 4 against 3 renames it, to its id if the manifest
    // has no name, and revision 2 is ignored. A manifest without a revision cannot rename: another
    // name conflicts, no name passes. An absent stored revision counts as 0 when looking for
    // something newer, so 1 renames. A manifest 0 is neither newer nor a conflict here and A
    // stays, whereas the catalog merge refuses that case.
    const Case cases[] = {
        {"newer revision renames", 3, "B", 4, "B", 4},
        {"newer revision without a name takes the id", 3, std::nullopt, 4, "p", 4},
        {"same revision, other name", 3, "B", 3, "", {}},
        {"older revision is ignored", 3, "B", 2, "A", 3},
        {"no revision, other name", 3, "B", std::nullopt, "", {}},
        {"no revision, no name", 3, std::nullopt, std::nullopt, "A", 3},
        {"same revision, same name", 3, "A", 3, "A", 3},
        {"stored without revision, manifest 0", std::nullopt, "B", 0, "A", std::nullopt},
        {"stored without revision, manifest 1", std::nullopt, "B", 1, "B", 1},
        {"stored without revision, manifest without", std::nullopt, "B", std::nullopt, "", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ImportFixture f;
        // The rows need a fixed id and a chosen or absent revision, so the library is set directly
        // instead of through createProject.
        AppStoreTestAccess::setLibrary(*f.store,
            ORVOLibrary{.projects = {ORVOProject{.id = "p", .name = "A", .revision = c.storedRevision, .takes = {}}}});
        const QString path = writeManifest(f.manifests, manifestFor("p", c.manifestName, c.manifestRevision));
        if (c.expectedName.isEmpty()) {
            f.expectRefused(path, conflict);
            continue;
        }
        f.store->importManifest(path);
        ASSERT_FALSE(f.store->errorMessage()) << failureOf(*f.store).toStdString();
        const ORVOProject& project = f.store->library().projects[0];
        EXPECT_EQ(project.name, c.expectedName);
        EXPECT_EQ(project.revision, c.expectedRevision);
        // An older revision affects the project's name and revision only; the take is imported all
        // the same. A manifest with no clips is accepted too and reports 0.
        EXPECT_EQ(f.store->activities()[0].message, QStringLiteral("Imported take t1 with 0 camera clip(s)."));
    }
}

TEST(ManifestImport, NewProjectIsCreatedAndSorted)
{
    ImportFixture f;
    f.store->createProject(QStringLiteral("beta"));
    f.store->createProject(QStringLiteral("Delta"));
    // Without a name in the manifest the id becomes the project's name, and sorting uses it.
    // Charlie-id lands between beta and Delta, which holds only when case is ignored; by code
    // units both capitals would come first.
    f.store->importManifest(writeManifest(f.manifests, manifestFor("Charlie-id", std::nullopt, std::nullopt)));
    QStringList names;
    for (const ORVOProject& p : f.store->library().projects)
        names << p.name;
    EXPECT_EQ(names, (QStringList{"beta", "Charlie-id", "Delta"}));
    // A revision the manifest does not state stays absent and is not stored as 0.
    EXPECT_FALSE(f.store->library().projects[1].revision);
}

TEST(ManifestImport, TakeChecks)
{
    struct Case {
        const char* name;
        ORVOTake stored;
        SourceManifest manifest;
        QString refusal; // empty: accepted
        QString expectedRate;
    };
    // States no timeline rate, so a row that uses it unchanged shows which rate the take ends up
    // with by itself.
    SourceManifest plain = manifestFor("p", "A", 1);
    // Hands out a changed copy and leaves plain as it is, so one row cannot leak into the next.
    auto with = [&plain](auto change) {
        SourceManifest m = plain;
        change(m);
        return m;
    };
    // The rate 30 counts as not yet decided: a stored 30 gives way to 24, and a take with no rate
    // given ends at 30. A stored 25 is firm. It refuses even 30 once the manifest states it, and
    // stays 25 when the manifest says nothing.
    const Case cases[] = {
        {"stored 30 gives way to any rate", ORVOTake{.id = "t1", .timelineFPS = "30"},
            with([](SourceManifest& m) { m.timelineFPS = "24"; }), "", "24"},
        {"stored 25 refuses a manifest 30", ORVOTake{.id = "t1", .timelineFPS = "25"},
            with([](SourceManifest& m) { m.timelineFPS = "30"; }), "Take t1 has conflicting timeline frame rates.", ""},
        {"stored 25 keeps its rate without one", ORVOTake{.id = "t1", .timelineFPS = "25"}, plain, "", "25"},
        {"no stored reference accepts one", ORVOTake{.id = "t1"}, plain, "", "30"},
        {"another reference camera", ORVOTake{.id = "t1", .referenceCameraId = "cam-b"}, plain,
            "Take t1 has conflicting reference cameras.", ""},
        {"captured names differ", ORVOTake{.id = "t1", .projectNameAtCapture = "X"},
            with([](SourceManifest& m) { m.projectNameAtCapture = "Y"; }),
            "Take t1 has conflicting captured project names.", ""},
        {"captured revisions differ", ORVOTake{.id = "t1", .projectRevisionAtCapture = 1},
            with([](SourceManifest& m) { m.projectRevisionAtCapture = 2; }),
            "Take t1 has conflicting captured project revisions.", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ImportFixture f;
        // The stored project agrees with the manifest in id, name and revision, so a refusal can
        // come only from the take.
        AppStoreTestAccess::setLibrary(*f.store,
            ORVOLibrary{.projects = {ORVOProject{.id = "p", .name = "A", .revision = 1, .takes = {c.stored}}}});
        const QString path = writeManifest(f.manifests, c.manifest);
        if (!c.refusal.isEmpty()) {
            f.expectRefused(path, c.refusal);
            continue;
        }
        f.store->importManifest(path);
        ASSERT_FALSE(f.store->errorMessage()) << failureOf(*f.store).toStdString();
        const ORVOTake& take = f.store->library().projects[0].takes[0];
        EXPECT_EQ(take.timelineFPS, c.expectedRate);
        // The accepted rows start without a reference camera, so cam-a has been taken over from
        // the manifest.
        EXPECT_EQ(take.referenceCameraId, QStringLiteral("cam-a"));
    }
}

TEST(ManifestImport, ClipIdentityThroughTheStore)
{
    struct Case {
        const char* name;
        QList<SourceClip> clips;
        QString refusal;
    };
    // In the first two rows the manifest clashes with itself: c1 is already in the take when the
    // second clip arrives. The next two clash with the seeded library, and the last two fail on an
    // empty field before any comparison matters.
    const Case cases[] = {
        {"two ids for one camera in an empty take", {sourceClip("c1", "cam-a", "aa"), sourceClip("c2", "cam-a", "bb")},
            "Take t1 has more than one finalized clip for camera cam-a."},
        {"same id twice with another digest", {sourceClip("c1", "cam-a", "aa"), sourceClip("c1", "cam-a", "ab")},
            "Immutable clip ID c1 has conflicting metadata."},
        {"id used in another project", {sourceClip("elsewhere", "cam-a", "ee")},
            "Immutable clip ID elsewhere appears in multiple projects."},
        {"id used in another take", {sourceClip("sibling", "cam-a", "ee")},
            "Immutable clip ID sibling appears in multiple takes."},
        {"empty digest", {sourceClip("c1", "cam-a", "")}, "Clip identity, camera, or SHA-256 is missing."},
        {"empty clip id", {sourceClip("", "cam-a", "aa")}, "Clip identity, camera, or SHA-256 is missing."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ImportFixture f;
        // Same camera and digest as the incoming clip, and even a take that is also called t1.
        // None of that helps, because a clip ID may belong to one project only.
        const ORVOClip elsewhere{.id = "elsewhere", .cameraId = "cam-a", .fileName = "e.mov", .sha256 = "ee"};
        // Sits in take t0 of the very project the manifest is for, so the refusal speaks of takes
        // and not of projects.
        const ORVOClip sibling{.id = "sibling", .cameraId = "cam-a", .fileName = "s.mov", .sha256 = "ee"};
        AppStoreTestAccess::setLibrary(*f.store,
            ORVOLibrary{
                .projects = {
                    ORVOProject{.id = "other",
                        .name = "Other",
                        .revision = 1,
                        .takes = {ORVOTake{.id = "t1", .clips = {elsewhere}}}},
                    ORVOProject{
                        .id = "p", .name = "A", .revision = 1, .takes = {ORVOTake{.id = "t0", .clips = {sibling}}}},
                }});
        SourceManifest manifest = manifestFor("p", "A", 1);
        manifest.clips = c.clips;
        // Where the second clip breaks, the first had passed already. expectRefused shows that it
        // does not stay in the library either.
        f.expectRefused(writeManifest(f.manifests, manifest), c.refusal);
    }
}

TEST(ManifestImport, SameClipTwiceWithEqualMetadataEndsAfterTheClipsBetween)
{
    ImportFixture f;
    SourceManifest manifest = manifestFor("p", "A", 1);
    // The third clip is c1 again, and AA differs from aa only in case, so it counts as the same
    // clip. It replaces the earlier entry and goes to the end: c1, c2 turns into c2, c1.
    manifest.clips
        = {sourceClip("c1", "cam-a", "aa"), sourceClip("c2", "cam-b", "bb"), sourceClip("c1", "cam-a", "AA")};
    f.store->importManifest(writeManifest(f.manifests, manifest));
    ASSERT_FALSE(f.store->errorMessage()) << failureOf(*f.store).toStdString();
    const QList<ORVOClip>& clips = f.store->library().projects[0].takes[0].clips;
    ASSERT_EQ(clips.size(), 2);
    EXPECT_EQ(clips[0].id, QStringLiteral("c2"));
    EXPECT_EQ(clips[1].id, QStringLiteral("c1"));
    EXPECT_EQ(clips[1].sha256, QStringLiteral("AA")); // the incoming spelling is kept
    // The message counts the clips listed in the manifest, 3, and not the 2 that the take holds
    // afterwards.
    EXPECT_EQ(f.store->activities()[0].message, QStringLiteral("Imported take t1 with 3 camera clip(s)."));
}

TEST(ManifestImport, ReimportKeepsLocalPathsAndMovesTheTakeLast)
{
    ImportFixture f;
    const QString first = placeFixture(QStringLiteral("harbour-take1.json"), f.manifests + QStringLiteral("/first"));
    f.store->importManifest(first);
    // A second take after t1, then the same manifest again from elsewhere.
    ORVOLibrary lib = f.store->library();
    // A take behind t1 makes the move visible: t1, t2 has to become t2, t1 after the second
    // import.
    lib.projects[0].takes.append(ORVOTake{.id = "t2"});
    // Puts the stored clips out of manifest order, so the order found later must come from the
    // import itself.
    lib.projects[0].takes[0].clips.move(0, 2); // stored order: cam-b, cam-c, cam-a
    AppStoreTestAccess::setLibrary(*f.store, lib);

    // The same content from another folder resolves to other media paths, which shows whether
    // stored or incoming paths win.
    const QString second = placeFixture(QStringLiteral("harbour-take1.json"), f.manifests + QStringLiteral("/second"));
    f.store->importManifest(second);
    ASSERT_FALSE(f.store->errorMessage()) << failureOf(*f.store).toStdString();
    const ORVOProject& project = f.store->library().projects[0];
    ASSERT_EQ(project.takes.size(), 2);
    EXPECT_EQ(project.takes[0].id, QStringLiteral("t2"));
    const ORVOTake& take = project.takes[1];
    // The manifest path follows the latest import, while the clips below still point into the
    // first folder.
    EXPECT_EQ(take.sourceManifestPath, second);
    // Each clip that arrives again goes to the end of the list. Once all three have done so in
    // turn, the take is back in the order of the manifest.
    ASSERT_EQ(take.clips.size(), 3);
    EXPECT_EQ(take.clips[0].id, QStringLiteral("clip-a")); // manifest order again
    EXPECT_EQ(take.clips[0].localPath, f.manifests + QStringLiteral("/first/media/A001.mov"));
    EXPECT_EQ(take.clips[1].localPath, f.manifests + QStringLiteral("/first/B001.mov"));
}

TEST(ManifestImport, ReplacesACatalogClipOfTheSameID)
{
    ImportFixture f;
    // A clip as a phone's catalog would leave it: not downloaded, with a remote URL and a size.
    // Its digest differs from the manifest's AA11 only in case, so the import takes both for the
    // same clip.
    const ORVOClip fromPhone{.id = "clip-a",
        .cameraId = "cam-a",
        .fileName = "A001.mov",
        .localPath = std::nullopt,
        .remoteURL = "https://10.0.0.2:8443/orvo/v1/files/clip-a",
        .sizeBytes = 10,
        .sha256 = "aa11",
        .hasVideo = true,
        .hasAudio = true,
        .deviceId = "dev-1",
        .originCatalogRevision = 5};
    AppStoreTestAccess::setLibrary(*f.store,
        ORVOLibrary{.projects = {ORVOProject{.id = "p-harbour",
                        .name = "Harbour",
                        .revision = 3,
                        .takes = {ORVOTake{.id = "t1", .clips = {fromPhone}}}}}});
    f.store->importManifest(placeFixture(QStringLiteral("harbour-take1.json"), f.manifests));
    ASSERT_FALSE(f.store->errorMessage()) << failureOf(*f.store).toStdString();
    const ORVOClip& clip = f.store->library().projects[0].takes[0].clips[0];
    // There was no stored path to keep, so the one from the manifest is used.
    EXPECT_EQ(clip.localPath, f.manifests + QStringLiteral("/media/A001.mov"));
    // The incoming clip replaces the stored one as a whole. What the manifest does not state is
    // cleared, not carried over from the catalog.
    EXPECT_FALSE(clip.remoteURL);
    EXPECT_FALSE(clip.sizeBytes);
    EXPECT_FALSE(clip.hasVideo);
    EXPECT_FALSE(clip.originCatalogRevision);
}

TEST(ManifestImport, FailureInTheLastClipLeavesTheLibraryFileByteIdentical)
{
    ImportFixture f;
    f.store->importManifest(placeFixture(QStringLiteral("harbour-take1.json"), f.manifests));
    // Adds a second project after the import, so the bytes compared below cover more than the
    // manifest's own take.
    f.store->createProject(QStringLiteral("Zulu"));
    ASSERT_FALSE(f.store->errorMessage());
    const QByteArray before = readFile(f.folders.libraryFile());

    // Renames the project and passes two clips before the third breaks.
    f.expectRefused(placeFixture(QStringLiteral("harbour-take1-bad-last-clip.json"), f.manifests),
        QStringLiteral("Immutable clip ID clip-c has conflicting metadata."));
    // Compares bytes rather than parsed content, so even a rewrite of the same library in another
    // layout would be noticed.
    EXPECT_EQ(readFile(f.folders.libraryFile()), before);
    // Reloading from disk must give what the store holds in memory; otherwise a later save could
    // still write part of the refused import.
    EXPECT_EQ(f.folders.makeStore()->library(), f.store->library());
}

TEST(MergeClip, Rules)
{
    const ORVOClip stored{.id = "c1",
        .cameraId = "cam-a",
        .fileName = "a.mov",
        .localPath = "/rec/a.mov",
        .sizeBytes = 10,
        .sha256 = "ABCD",
        .deviceId = "dev-1"};
    const ORVOTake take{
        .id = "t1", .clips = {stored, ORVOClip{.id = "c2", .cameraId = "cam-b", .fileName = "b.mov", .sha256 = "bb"}}};
    // The project and the library hold their own copies of the take, while the merge works on a
    // separate target. Finding c1 in this same project and take must not count as a second
    // appearance.
    const ORVOProject project{.id = "p", .name = "A", .revision = 1, .takes = {take}};
    const ORVOLibrary lib{.projects = {project}};

    // Each incoming clip gets another local path, so the accepted rows also show that the path is
    // not part of a clip's identity.
    auto incoming = [&stored](auto change) {
        ORVOClip clip = stored;
        clip.localPath = "/elsewhere/a.mov";
        change(clip);
        return clip;
    };
    struct Case {
        const char* name;
        ORVOClip clip;
        QString refusal; // empty: accepted
    };
    // Size and device conflict only when both sides state them: 11 against 10 is refused, no size
    // against 10 passes. Digests are compared without regard to case, cameras exactly, so cam-A is
    // not cam-a.
    const Case cases[] = {
        {"digest in another case", incoming([](ORVOClip& c) { c.sha256 = "abcd"; }), ""},
        {"other digest", incoming([](ORVOClip& c) { c.sha256 = "abce"; }),
            "Immutable clip ID c1 has conflicting metadata."},
        {"other camera", incoming([](ORVOClip& c) { c.cameraId = "cam-A"; }),
            "Immutable clip ID c1 has conflicting metadata."},
        {"other size", incoming([](ORVOClip& c) { c.sizeBytes = 11; }),
            "Immutable clip ID c1 has conflicting metadata."},
        {"no size", incoming([](ORVOClip& c) { c.sizeBytes = std::nullopt; }), ""},
        {"other device", incoming([](ORVOClip& c) { c.deviceId = "dev-2"; }),
            "Immutable clip ID c1 has conflicting metadata."},
        {"no device", incoming([](ORVOClip& c) { c.deviceId = std::nullopt; }), ""},
        {"blank identity is enough", incoming([](ORVOClip& c) {
             // Only an empty id counts as missing; a single blank is accepted. The row also needs
             // a new camera, because cam-a and cam-b are already taken.
             c.id = " ";
             c.cameraId = "cam-c";
         }),
            ""},
        {"empty camera", incoming([](ORVOClip& c) { c.cameraId = ""; }),
            "Clip identity, camera, or SHA-256 is missing."},
        {"new id for a taken camera", incoming([](ORVOClip& c) {
             // The id is new, but c2 already stands for cam-b, and a take holds one clip per
             // camera.
             c.id = "c3";
             c.cameraId = "cam-b";
         }),
            "Take t1 has more than one finalized clip for camera cam-b."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each row merges into its own copy, so an accepted clip does not affect the rows after
        // it.
        ORVOTake target = take;
        try {
            mergeClip(c.clip, target, project, lib);
            EXPECT_TRUE(c.refusal.isEmpty());
        } catch (const DriftExportError& error) {
            EXPECT_EQ(error.kind(), DriftExportError::Kind::invalid);
            EXPECT_EQ(error.description(), c.refusal);
            // The checks come before the first change: a refused clip leaves the take exactly as
            // it was.
            EXPECT_EQ(target, take);
        }
    }

    // A clip that arrives again replaces the stored one, keeps its file and
    // moves to the end.
    ORVOTake target = take;
    mergeClip(incoming([](ORVOClip& c) {
        c.fileName = "renamed.mov";
        c.sha256 = "abcd";
    }),
        target, project, lib);
    ASSERT_EQ(target.clips.size(), 2);
    EXPECT_EQ(target.clips[0].id, QStringLiteral("c2"));
    EXPECT_EQ(target.clips[1].fileName, QStringLiteral("renamed.mov"));
    EXPECT_EQ(target.clips[1].sha256, QStringLiteral("abcd"));
    // The stored path wins over the incoming /elsewhere/a.mov, while file name and digest follow
    // the incoming clip.
    EXPECT_EQ(target.clips[1].localPath, QStringLiteral("/rec/a.mov"));

    // Canonically equivalent spellings are the same id.
    ORVOTake accented{
        .id = "t1", .clips = {ORVOClip{.id = "caf\u00e9", .cameraId = "cam-a", .fileName = "a.mov", .sha256 = "aa"}}};
    // The same id with the accent as a separate mark. Compared unit by unit the two would differ,
    // and cam-a would then be refused as taken by another clip.
    const ORVOClip nfd{.id = "cafe\u0301", .cameraId = "cam-a", .fileName = "a.mov", .sha256 = "AA"};
    // An empty library is enough here, since the match is found within the take itself.
    mergeClip(nfd, accented, ORVOProject{.id = "p"}, ORVOLibrary{});
    ASSERT_EQ(accented.clips.size(), 1);
    // The id is replaced as well: the take now has the incoming spelling, just as it does with a
    // digest in another case.
    EXPECT_EQ(accented.clips[0].id, QStringLiteral("cafe\u0301"));
}
