/*
 * Checks how an AppStore starts, saves and reloads its library, sets aside a library it cannot
 * read, and keeps its log, selection and signals. The store reads its files while it is
 * constructed, so a test that needs certain content writes it first and makes the store
 * afterwards. Results are checked both through the accessors and in the files, and a second store
 * on the same folders shows what was really saved. AppStoreTestAccess puts a library into a store
 * and saves it without a public operation, which would add its own log line. The clock is pinned,
 * so log dates and the time in the name of a moved file can be predicted.
 */
#include "StoreTestSupport.h"

#include "model/UUIDText.h"
#include "support/TestEnvironment.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

#include <gtest/gtest.h>

#include <limits>

using namespace orvo;
using namespace orvo::test;

namespace {

const QString collectorError
    = QStringLiteral("Could not persist this computer's collector identity; a temporary identity will be used.");

// The comparison with the lowered text rejects a UUID that is well formed but has upper-case
// letters, such as one starting with 3F2504E0.
bool isLowercaseUUID(const QString& value)
{
    return isStandardUUIDText(value) && value == value.toLower();
}

// Neighbouring fields get different values, for example 1.5 and 2 for the two anchor times and
// true and false for video and audio, so that a lost or swapped field breaks the equality after a
// reload. Designated initialisers must follow the order in which the struct declares its members,
// so a new field has to go in at its declared place.
ORVOClip fullClip()
{
    return ORVOClip{
        .id = QStringLiteral("clip-a"),
        .cameraId = QStringLiteral("cam-a"),
        .fileName = QStringLiteral("A001.mov"),
        .localPath = QStringLiteral("/media/A001.mov"),
        .remoteURL = QStringLiteral("https://10.0.0.2:8443/orvo/v1/files/clip-a"),
        .sizeBytes = 42,
        .sha256 = QStringLiteral("ab"),
        .anchorMeaning = QStringLiteral("same-event-reference-media-seconds"),
        .anchors = {TimingAnchor{.sourceSeconds = 1.5, .referenceSeconds = 2, .confidence = 0.9, .uncertaintyMs = 1}},
        .mediaKind = QStringLiteral("video"),
        .hasVideo = true,
        .hasAudio = false,
        .timingSidecarURL = QStringLiteral("https://10.0.0.2:8443/orvo/v1/files/clip-a.timing.json"),
        .timingSidecarSHA256 = QStringLiteral("cd"),
        .deviceId = QStringLiteral("dev-1"),
        .deviceName = QStringLiteral("Phone"),
        .originCatalogRevision = 7,
    };
}

// Holds exactly one project with one take and one clip, so tests may use index 0 at each level.
// Each call returns a fresh value that a test can alter without affecting the others. The frame
// rate is text, which keeps the fraction 30000/1001 exact.
ORVOLibrary fullLibrary()
{
    ORVOTake take{
        .id = QStringLiteral("t1"),
        .projectNameAtCapture = QStringLiteral("Harbour"),
        .projectRevisionAtCapture = 2,
        .createdAt = QStringLiteral("2026-03-14T09:26:53Z"),
        .referenceCameraId = QStringLiteral("cam-a"),
        .timelineFPS = QStringLiteral("30000/1001"),
        .sourceManifestPath = QStringLiteral("/media/source-manifest.json"),
        .clips = {fullClip()},
    };
    return ORVOLibrary{.projects
        = {ORVOProject{.id = QStringLiteral("p1"), .name = QStringLiteral("Harbour"), .revision = 2, .takes = {take}}}};
}

} // namespace

TEST(StoreStartUp, FirstStartWithAnEmptySupportFolder)
{
    StoreFolders folders;
    auto store = folders.makeStore();

    EXPECT_TRUE(store->library().projects.isEmpty());
    EXPECT_FALSE(store->selectedProjectID());
    EXPECT_FALSE(store->selectedTakeID());
    EXPECT_TRUE(store->activities().isEmpty());
    EXPECT_FALSE(store->errorMessage());
    EXPECT_FALSE(store->isBusy());
    EXPECT_TRUE(store->transfers().isEmpty());
    EXPECT_TRUE(store->transferSessions().isEmpty());

    const QByteArray stored = readFile(folders.storage() + QStringLiteral("/collector-id.txt"));
    EXPECT_TRUE(isLowercaseUUID(QString::fromUtf8(stored))) << stored.toStdString();
    // The whole file is compared, so it holds the bare identity with no line break after it.
    EXPECT_EQ(store->collectorIdentity(), QString::fromUtf8(stored));
    // The constructor saves nothing and touches no recordings folder.
    EXPECT_FALSE(QFileInfo::exists(folders.libraryFile()));
    EXPECT_FALSE(QFileInfo::exists(folders.recordings()));
    EXPECT_FALSE(QFileInfo::exists(folders.storage() + QStringLiteral("/Orvo")));

    // The identity lasts: the next start reads it back.
    EXPECT_EQ(folders.makeStore()->collectorIdentity(), store->collectorIdentity());
}

TEST(StoreStartUp, CollectorIdentityFile)
{
    struct Case {
        const char* name;
        QByteArray content;
        std::optional<QString> expected; // absent: a new identity replaces the file
    };
    // Blanks around the text and upper case are tolerated and normalised in memory. The rejected
    // forms are near misses: a lenient UUID parser such as QUuid accepts braces, the bytes ef bc
    // 91 are the digit one in full width and not ASCII, and the byte ff cannot occur in UTF-8.
    const Case cases[] = {
        {"upper case with blanks and a line break", "  3F2504E0-4F89-11D3-9A0C-0305E82C3301 \n",
            QStringLiteral("3f2504e0-4f89-11d3-9a0c-0305e82c3301")},
        {"lower case", "3f2504e0-4f89-11d3-9a0c-0305e82c3301", QStringLiteral("3f2504e0-4f89-11d3-9a0c-0305e82c3301")},
        {"not a UUID", "hello", std::nullopt},
        {"braced UUID", "{3f2504e0-4f89-11d3-9a0c-0305e82c3301}", std::nullopt},
        {"no hyphens", "3f2504e04f8911d39a0c0305e82c3301", std::nullopt},
        {"full-width digit", "3f2504e0-4f89-11d3-9a0c-0305e82c330\xef\xbc\x91", std::nullopt},
        {"not UTF-8", "3f2504e0-4f89-11d3-9a0c-0305e82c3301\xff", std::nullopt},
        {"empty", "", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        StoreFolders folders;
        const QString file = folders.storage() + QStringLiteral("/collector-id.txt");
        writeFile(file, c.content);
        auto store = folders.makeStore();
        // Replacing a bad identity file is not reported, so the log stays empty in the rejected
        // cases too.
        EXPECT_TRUE(store->activities().isEmpty());
        if (c.expected) {
            EXPECT_EQ(store->collectorIdentity(), *c.expected);
            EXPECT_EQ(readFile(file), c.content); // not rewritten
        } else {
            EXPECT_TRUE(isLowercaseUUID(store->collectorIdentity()));
            EXPECT_EQ(readFile(file), store->collectorIdentity().toUtf8());
        }
    }
}

TEST(StoreStartUp, UnwritableSupportFolder)
{
    StoreFolders folders;
    // A regular file where a folder of the path should be: no folder can be
    // made below it, whoever runs the test.
    writeFile(folders.root() + QStringLiteral("/blocker"), "x");
    const QString storage = folders.root() + QStringLiteral("/blocker/support");
    AppStore store(storage, folders.recordings(), StoreFolders::pinnedServices());

    ASSERT_EQ(store.activities().size(), 1);
    EXPECT_EQ(store.activities()[0].message, collectorError);
    EXPECT_TRUE(store.activities()[0].isError);
    EXPECT_FALSE(store.errorMessage());
    EXPECT_TRUE(isLowercaseUUID(store.collectorIdentity()));
    AppStore later(storage, folders.recordings(), StoreFolders::pinnedServices());
    // Nothing could be stored, so each start makes up its own identity.
    EXPECT_NE(later.collectorIdentity(), store.collectorIdentity());

    // A failed save is reported just before the operation's own line and
    // does not undo the change.
    store.createProject(QStringLiteral("Harbour"));
    ASSERT_EQ(store.library().projects.size(), 1);
    ASSERT_TRUE(store.errorMessage());
    EXPECT_TRUE(store.errorMessage()->startsWith(QStringLiteral("Could not save the Orvo library: ")))
        << store.errorMessage()->toStdString();
    // Newest first, the three lines are the created project, the failed save and, at index 2, the
    // identity error from the start.
    ASSERT_EQ(store.activities().size(), 3);
    EXPECT_EQ(store.activities()[0].message, QStringLiteral("Created project Harbour."));
    EXPECT_FALSE(store.activities()[0].isError);
    EXPECT_EQ(store.activities()[1].message, *store.errorMessage());
    EXPECT_TRUE(store.activities()[1].isError);
}

TEST(StorePersistence, RoundTripThroughASecondStore)
{
    StoreFolders folders;
    {
        // The inner scope destroys the first store before the second one is made, so the second
        // can know the library only from the file.
        auto store = folders.makeStore();
        AppStoreTestAccess::setLibrary(*store, fullLibrary());
        AppStoreTestAccess::save(*store);
        EXPECT_FALSE(store->errorMessage());
    }
    auto second = folders.makeStore();
    EXPECT_EQ(second->library(), fullLibrary());
    // No selection was made in the first store. On loading, the store selects the first project
    // and that project's first take.
    EXPECT_EQ(second->selectedProjectID(), QStringLiteral("p1"));
    EXPECT_EQ(second->selectedTakeID(), QStringLiteral("t1"));
    EXPECT_FALSE(second->errorMessage());

    // Within each object the keys are written in alphabetical order, and the keys of a nested
    // object follow directly after the key that holds it. That is why "id" appears three times:
    // for the project, the clip and the take. A new stored field must be added here at its sorted
    // place.
    const QStringList expected = {
        "projects",
        "id",
        "name",
        "revision",
        "takes",
        "clips",
        "anchorMeaning",
        "anchors",
        "confidence",
        "reference_seconds",
        "source_seconds",
        "uncertainty_ms",
        "cameraId",
        "deviceId",
        "deviceName",
        "fileName",
        "hasAudio",
        "hasVideo",
        "id",
        "localPath",
        "mediaKind",
        "originCatalogRevision",
        "remoteURL",
        "sha256",
        "sizeBytes",
        "timingSidecarSHA256",
        "timingSidecarURL",
        "createdAt",
        "id",
        "projectNameAtCapture",
        "projectRevisionAtCapture",
        "referenceCameraId",
        "sourceManifestPath",
        "timelineFPS",
    };
    const QByteArray written = readFile(folders.libraryFile());
    EXPECT_EQ(keysInWrittenOrder(written), expected);
    // The 34 keys stand on lines of their own when indented, which gives more than 30 line breaks;
    // a compact document would have hardly any.
    EXPECT_GT(written.count('\n'), 30) << "pretty-printed";
}

TEST(StorePersistence, AFailedEncodeLeavesTheOldFile)
{
    StoreFolders folders;
    auto store = folders.makeStore();
    store->createProject(QStringLiteral("Harbour"));
    const QByteArray before = readFile(folders.libraryFile());

    ORVOLibrary broken = fullLibrary();
    // JSON has no way to write infinity, so encoding this one value fails and with it the whole
    // save.
    broken.projects[0].takes[0].clips[0].anchors[0].confidence = std::numeric_limits<double>::infinity();
    AppStoreTestAccess::setLibrary(*store, broken);
    AppStoreTestAccess::save(*store);

    ASSERT_TRUE(store->errorMessage());
    EXPECT_TRUE(store->errorMessage()->startsWith(QStringLiteral("Could not save the Orvo library: ")));
    // The save was called directly, so no operation logs a line after it and its message is at
    // index 0, not at 1 as after createProject.
    EXPECT_EQ(store->activities()[0].message, *store->errorMessage());
    EXPECT_EQ(readFile(folders.libraryFile()), before);
    EXPECT_EQ(store->library(), broken); // the in-memory change stays
}

TEST(StorePersistence, StoredOrderAndFirstSelection)
{
    StoreFolders folders;
    // Both the ids and the names are in descending order, so sorting by either would swap the two
    // projects.
    writeFile(folders.libraryFile(), R"({"projects": [
        {"id": "pb", "name": "B", "takes": []},
        {"id": "pa", "name": "A", "takes": [{"id": "t", "timelineFPS": "30", "clips": []}]}]})");
    auto store = folders.makeStore();
    ASSERT_EQ(store->library().projects.size(), 2);
    EXPECT_EQ(store->library().projects[0].id, QStringLiteral("pb")); // not re-sorted
    EXPECT_EQ(store->selectedProjectID(), QStringLiteral("pb"));
    // The first project has no takes, and the store does not go on to the take of the second one
    // to find something to select.
    EXPECT_FALSE(store->selectedTakeID());
    EXPECT_TRUE(store->activities().isEmpty());
}

TEST(StorePersistence, StorageRootNamesTheFolderItself)
{
    StoreFolders folders;
    auto store = folders.makeStore();
    store->createProject(QStringLiteral("Harbour"));
    EXPECT_EQ(store->supportDirectory(), folders.storage());
    EXPECT_EQ(store->recordingsDirectory(), folders.recordings());
    EXPECT_TRUE(QFileInfo::exists(folders.libraryFile()));
    EXPECT_TRUE(QFileInfo::exists(folders.storage() + QStringLiteral("/collector-id.txt")));
    // A folder passed in is used as it is. Only the default folders get "/Orvo" appended.
    EXPECT_FALSE(QFileInfo::exists(folders.storage() + QStringLiteral("/Orvo")));
}

TEST(StorePersistence, DefaultFoldersAreTheUsersDataAndVideoFolders)
{
    // With no folders given, the store writes to the user's standard data location, so this test
    // depends on the test environment pointing that location elsewhere.
    AppStore store(std::nullopt, std::nullopt, StoreFolders::pinnedServices());
    const QString support
        = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + QStringLiteral("/Orvo");
    EXPECT_EQ(store.supportDirectory(), support);
    EXPECT_EQ(store.recordingsDirectory(),
        QStandardPaths::writableLocation(QStandardPaths::MoviesLocation) + QStringLiteral("/Orvo"));
    // Fails if the data location lies outside the isolated home, in which case the identity file
    // would have landed in a real user's folder.
    EXPECT_TRUE(support.startsWith(isolatedHome())) << support.toStdString();
    EXPECT_EQ(readFile(support + QStringLiteral("/collector-id.txt")), store.collectorIdentity().toUtf8());
}

TEST(StoreUnreadableLibrary, IsMovedAsideWithItsBytes)
{
    StoreFolders folders;
    const QByteArray original = "{\"projects\": [ not json";
    writeFile(folders.libraryFile(), original);
    // An earlier unreadable file of the same second is never replaced.
    const QString earlier = folders.unreadableLibraryFile();
    writeFile(earlier, "earlier");

    auto store = folders.makeStore();
    const QString moved = earlier + QStringLiteral("-2");
    EXPECT_TRUE(store->library().projects.isEmpty());
    ASSERT_TRUE(store->errorMessage());
    EXPECT_TRUE(store->errorMessage()->startsWith(
        QStringLiteral("Could not load the Orvo library: The data is not valid JSON")))
        << store->errorMessage()->toStdString();
    // The message has the parser's reason in the middle, so only its beginning and its end are
    // compared. The end must give the name really used, not the occupied one.
    EXPECT_TRUE(store->errorMessage()->endsWith(
        QStringLiteral(" The unreadable file was moved to \"") + moved + QStringLiteral("\".")))
        << store->errorMessage()->toStdString();
    ASSERT_EQ(store->activities().size(), 1);
    EXPECT_EQ(store->activities()[0].message, *store->errorMessage());
    EXPECT_TRUE(store->activities()[0].isError);

    EXPECT_FALSE(QFileInfo::exists(folders.libraryFile()));
    EXPECT_EQ(readFile(moved), original);
    EXPECT_EQ(readFile(earlier), QByteArray("earlier"));

    // The first save after the move creates a new library under the old name and must leave the
    // moved file alone.
    store->createProject(QStringLiteral("Harbour"));
    EXPECT_EQ(readFile(moved), original);
    EXPECT_EQ(folders.makeStore()->library(), store->library());
}

TEST(StoreUnreadableLibrary, ADocumentThatBreaksTheRulesIsUnreadableToo)
{
    StoreFolders folders;
    // This is valid JSON, but the take lacks timelineFPS. The whole document counts as unreadable;
    // the store does not drop the one take and load the rest.
    const QByteArray original = R"({"projects": [{"id": "p", "name": "A", "takes": [{"id": "t", "clips": []}]}]})";
    writeFile(folders.libraryFile(), original);
    auto store = folders.makeStore();
    ASSERT_TRUE(store->errorMessage());
    EXPECT_TRUE(store->errorMessage()->contains(QStringLiteral("timelineFPS")));
    EXPECT_EQ(readFile(folders.unreadableLibraryFile()), original);
}

TEST(StoreUnreadableLibrary, IsNeverOverwrittenWhenItCannotBeMoved)
{
    StoreFolders folders;
    const QByteArray original = "garbage";
    writeFile(folders.libraryFile(), original);
    const QString target = folders.unreadableLibraryFile();
    writeFile(target, "taken");
    // Together with the plain name this occupies nine names, the plain one and "-2" to "-9". The
    // store then gives up and leaves the file where it is.
    for (int n = 2; n <= 9; ++n)
        writeFile(target + QLatin1Char('-') + QString::number(n), "taken");

    // The time is shared between the test and the clock function inside the store, so changing it
    // here later moves the store's clock. The captured copy of the pointer keeps the value alive.
    auto now = std::make_shared<QDateTime>(pinnedTime());
    AppStoreServices services = StoreFolders::pinnedServices();
    services.clock.wall = [now] { return *now; };
    auto store = folders.makeStore(services);
    ASSERT_TRUE(store->errorMessage());
    EXPECT_TRUE(store->errorMessage()->contains(QStringLiteral("stays in place and will not be overwritten")))
        << store->errorMessage()->toStdString();

    store->createProject(QStringLiteral("Harbour"));
    // While the unreadable file holds the library's name, saving is refused, yet the new project
    // stays in memory.
    EXPECT_EQ(readFile(folders.libraryFile()), original);
    EXPECT_TRUE(store->errorMessage()->startsWith(QStringLiteral("Could not save the Orvo library: ")));
    EXPECT_EQ(store->activities()[0].message, QStringLiteral("Created project Harbour."));

    // A second later a free name exists: the next save moves it and writes.
    *now = now->addSecs(1);
    store->createProject(QStringLiteral("Dock"));
    const QString moved = folders.libraryFile() + QStringLiteral(".unreadable-20260314-092654");
    EXPECT_EQ(readFile(moved), original);
    // The move happens inside the save, before the operation logs its own line, so it is found at
    // index 1.
    EXPECT_EQ(store->activities()[1].message,
        QStringLiteral("Moved the unreadable Orvo library to \"") + moved + QStringLiteral("\"."));
    EXPECT_EQ(store->activities()[0].message, QStringLiteral("Created project Dock."));
    // Two projects were written: Dock, and Harbour, whose own save had failed.
    EXPECT_EQ(folders.makeStore()->library().projects.size(), 2);
}

TEST(StoreState, ActivityLogKeepsTheNewestHundred)
{
    StoreFolders folders;
    auto store = folders.makeStore();
    for (int i = 1; i <= 100; ++i)
        store->log(QStringLiteral("line %1").arg(i));
    ASSERT_EQ(store->activities().size(), 100);
    EXPECT_EQ(store->activities().last().message, QStringLiteral("line 1"));
    store->log(QStringLiteral("line 101"), true);
    ASSERT_EQ(store->activities().size(), 100);
    EXPECT_EQ(store->activities().first().message, QStringLiteral("line 101"));
    EXPECT_TRUE(store->activities().first().isError);
    EXPECT_EQ(store->activities().first().date, pinnedTime());
    EXPECT_EQ(store->activities().last().message, QStringLiteral("line 2"));
    EXPECT_FALSE(store->errorMessage()); // the log never raises the alert
}

TEST(StoreState, SelectionLookups)
{
    StoreFolders folders;
    auto store = folders.makeStore();
    ORVOLibrary lib = fullLibrary();
    lib.projects[0].id = QStringLiteral("caf\u00e9"); // NFC
    AppStoreTestAccess::setLibrary(*store, lib);

    // Any text may be set as the selected id. Whether it matches a project shows only in the
    // lookup, which finds nothing here.
    store->setSelectedProjectID(QStringLiteral("nothing"));
    EXPECT_FALSE(store->selectedProject());
    // This spelling has five code units and the stored id four, so a plain QString comparison
    // would call them different. The lookup has to treat canonically equivalent text as equal.
    store->setSelectedProjectID(QStringLiteral("cafe\u0301")); // NFD spelling of the same id
    ASSERT_TRUE(store->selectedProject());
    // Choosing a project does not choose a take along with it here; the take id has to be set as
    // well.
    EXPECT_FALSE(store->selectedTake());
    store->setSelectedTakeID(QStringLiteral("T1")); // case matters
    EXPECT_FALSE(store->selectedTake());
    store->setSelectedTakeID(QStringLiteral("t1"));
    ASSERT_TRUE(store->selectedTake());
    EXPECT_EQ(store->selectedTake()->clips.size(), 1);
}

TEST(StoreState, ChangeSignalsFollowTheChange)
{
    StoreFolders folders;
    auto store = folders.makeStore();
    QStringList seen;
    // Each handler reads the store at the moment the signal arrives, so the recorded value shows
    // that the change was already in place. A signal sent too early would record "library:0".
    QObject::connect(store.get(), &AppStore::libraryChanged,
        [&] { seen << QStringLiteral("library:%1").arg(store->library().projects.size()); });
    QObject::connect(store.get(), &AppStore::selectedProjectIDChanged,
        [&] { seen << QStringLiteral("project:%1").arg(store->selectedProjectID().has_value()); });
    QObject::connect(store.get(), &AppStore::activitiesChanged,
        [&] { seen << QStringLiteral("log:%1").arg(store->activities().first().message); });
    QObject::connect(store.get(), &AppStore::errorMessageChanged, [&] { seen << QStringLiteral("error"); });
    store->createProject(QStringLiteral("Harbour"));
    // Comparing the whole list fixes the order and also the number of signals: each arrives once,
    // and no "error" appears because the save worked.
    EXPECT_EQ(seen, (QStringList{"library:1", "project:1", "log:Created project Harbour."}));

    seen.clear();
    // A project is selected by now, so it is the empty take ID that gets refused. Neither the
    // library nor the selection changes, and the error is set before its line is logged.
    store->prepareDirectorTake(QString());
    EXPECT_EQ(seen,
        (QStringList{
            "error", "log:Choose a regular project and a valid take ID before starting the Director session."}));
}
