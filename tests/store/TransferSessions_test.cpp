/*
 * Runs an AppStore against simulated phones on loopback addresses and checks pairing, range
 * downloads, resuming, verification and the ending of sessions. A typical test gives a phone its
 * clips, pairs, selects the simulated take, sets a fault if it needs one, awaits the download and
 * then compares the ranges asked, the transfer rows, the messages and the files on disk. Pairing
 * has to come first, because it merges the take into the library and opens the session that a
 * download uses. Transport and hash failures drop that session, so tests clear the faults and pair
 * again before they retry.
 */
#include "StoreTestSupport.h"

#include "PhoneSimulator.h"
#include "model/JsonReader.h"
#include "support/AwaitInTest.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>

#include <gtest/gtest.h>

using namespace orvo;
using namespace orvo::phonesim;
using namespace orvo::test;
using namespace std::chrono_literals;

namespace {

constexpr qint64 MiB = 1024 * 1024;
// The length of one full range, 8388608 bytes. A download from byte 0 takes the clip size divided
// by this, rounded up: 20 MiB needs three ranges, of 8, 8 and 4 MiB.
constexpr qint64 chunk = 8 * MiB;

// Runs the event loop until `done` holds (fails the test after 20 s).
template <typename Predicate>
void spinUntil(Predicate done)
{
    // Bounds the wait, so that a condition that stays false ends in a failure and not in a hang.
    // The second call of done() after the loop also accepts a condition that came true in the last
    // round of events. The assertion returns from this helper alone; the calling test goes on.
    QDeadlineTimer deadline(20s);
    while (!done() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    ASSERT_TRUE(done()) << "timed out waiting";
}

SimulatedClip clipFor(const QString& camera, const QString& fileName, qint64 size, quint64 seed)
{
    SimulatedClip clip = SimulatedClip::generated(fileName, size, seed);
    clip.cameraId = camera;
    return clip;
}

QByteArray generatedBytes(const SimulatedClip& clip)
{
    // The clip's seed and offset 0 reproduce what the phone serves for it, so tests can compare a
    // download with these bytes without keeping a copy. The array may start uninitialized because
    // the fill covers its whole length.
    QByteArray bytes(clip.sizeBytes, Qt::Uninitialized);
    fillGeneratedBytes(clip.seed, 0, bytes.data(), clip.sizeBytes);
    return bytes;
}

// Keeps the order in which the phone recorded the requests and leaves out those without a range,
// such as pairing. The list grows over the whole life of the phone, so tests that look at one run
// call clearRequests() before it.
QList<QPair<qint64, qint64>> rangesAsked(const PhoneSimulator& phone)
{
    QList<QPair<qint64, qint64>> ranges;
    for (const RecordedRequest& request : phone.requests())
        if (request.range)
            ranges.append(*request.range);
    return ranges;
}

// Turns the order of activities() round, so that last() is the newest line, and marks errors with
// a prefix. Tests can then check the kind of a line and its text in one comparison.
QStringList messages(const AppStore& store)
{
    QStringList lines;
    for (const ActivityEntry& entry : store.activities())
        lines.prepend((entry.isError ? QStringLiteral("error: ") : QString()) + entry.message);
    return lines;
}

// Starts each test with one phone and one store that are not paired yet. GoogleTest builds a new
// fixture object for each test, so files, sessions and faults do not carry over.
class TransferSessionsTest : public ::testing::Test {
protected:
    TransferSessionsTest()
    {
        phoneA = makePhone("127.0.0.3", "Phone A", "2B5C1D7E-0000-4000-8000-00000000000A");
        store = makeStore();
    }

    std::unique_ptr<PhoneSimulator> makePhone(const char* address, const char* name, const char* deviceId)
    {
        PhoneSimulatorConfig config;
        config.address = QString::fromLatin1(address);
        config.serviceName = QString::fromLatin1(name);
        config.deviceName = QString::fromLatin1(name);
        config.deviceId = QString::fromLatin1(deviceId);
        return std::make_unique<PhoneSimulator>(config);
    }

    std::unique_ptr<AppStore> makeStore() const
    {
        // Starts from the pinned services, so the store's own clock stands still while the
        // transfer code gets the system clock. The folder is the fixture's, so a second call opens
        // another store on the same saved library, which is how tests check what was written to
        // disk.
        AppStoreServices services = StoreFolders::pinnedServices();
        services.collectorName = [] { return QStringLiteral("Edit bay"); };
        services.transferConfig.requestTimeout = 10s;
        services.transferConfig.connectTimeout = 5s;
        services.transferConfig.clock = Clock::system();
        return folders.makeStore(std::move(services));
    }

    bool pair(PhoneSimulator& phone, const QString& code = QStringLiteral("123456"))
    {
        // Blocks until pairing has ended and returns its result. The default code is the one the
        // simulated phone accepts; the test of failed pairings passes another one to be refused.
        return await(store->pairAndConnect(phone.discoveredDevice(), code, true));
    }

    void selectSimulatedTake()
    {
        // Needs an earlier pairing that merged a project, since first() may not be called on an
        // empty list. The assertions return from this helper only, so a test that calls it goes on
        // after a failure here.
        ASSERT_FALSE(store->library().projects.isEmpty());
        store->setSelectedProjectID(store->library().projects.first().id);
        store->setSelectedTakeID(QStringLiteral("take-001"));
        ASSERT_TRUE(store->selectedTake().has_value());
    }

    QString destinationOf(const SimulatedClip& clip) const
    {
        // Needs a selected take, because the optional is read without a check. An empty result
        // means that the clip has no local path, or is not in the take. Ids are compared with
        // their case, which keeps apart two clips whose ids differ in nothing else.
        const ORVOTake take = *store->selectedTake();
        for (const ORVOClip& stored : take.clips)
            if (stored.id == clip.clipId)
                return stored.localPath.value_or(QString());
        return QString();
    }

    // The partial file of a clip of the simulated take.
    QString partialOf(const SimulatedClip& clip) const
    {
        QDir folder(folders.recordings());
        // Searches the recordings folder level by level, so the caller need not know the folder
        // names. It goes by file name alone and takes the first match, so it suits tests in which
        // one clip has that name.
        const QStringList found = [&] {
            QStringList paths;
            QList<QDir> pending{folder};
            while (!pending.isEmpty()) {
                const QDir dir = pending.takeFirst();
                for (const QFileInfo& info : dir.entryInfoList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot)) {
                    if (info.isDir())
                        pending.append(QDir(info.filePath()));
                    else if (info.fileName() == clip.fileName + QStringLiteral(".part"))
                        paths.append(info.filePath());
                }
            }
            return paths;
        }();
        // value(0) gives an empty string when nothing was found, where first() would not be
        // allowed.
        return found.value(0);
    }

    // Members are destroyed in reverse order: the store goes first, then the phone, then the
    // temporary folder. Keep the folders first, since the constructor also needs them to make the
    // store.
    StoreFolders folders;
    std::unique_ptr<PhoneSimulator> phoneA;
    std::unique_ptr<AppStore> store;
};

} // namespace

TEST_F(TransferSessionsTest, PairingMergesSavesAndRegistersTheSession)
{
    phoneA->addClip(clipFor("cam-a", "A001.mov", 1000, 1));
    ASSERT_TRUE(pair(*phoneA));

    EXPECT_FALSE(store->isBusy());
    ASSERT_EQ(store->transferSessions().size(), 1);
    EXPECT_EQ(store->transferSessions().first().deviceName, QStringLiteral("Phone A"));
    EXPECT_EQ(store->transferSessions().first().fingerprint, phoneA->certificateSHA256());
    EXPECT_EQ(messages(*store).last(), QStringLiteral("Paired with Phone A; merged 1 project(s)."));
    EXPECT_EQ(store->selectedProjectID(), store->library().projects.first().id);
    // Pairing selects a project when none was chosen, but leaves the take open. That is why the
    // download tests call selectSimulatedTake() after pairing.
    EXPECT_FALSE(store->selectedTakeID().has_value());

    // The pairing body carried this computer's identity and name.
    const RecordedRequest pairing = phoneA->requests().first();
    const auto body = JsonObjectReader::parseDocument(pairing.body);
    EXPECT_EQ(body.string("collectorId"), store->collectorIdentity());
    EXPECT_EQ(body.string("collectorName"), QStringLiteral("Edit bay"));

    // A second store on the same folder sees the merged library.
    const auto reopened = makeStore();
    EXPECT_EQ(reopened->library(), store->library());
    // The library comes back from disk, but a session belongs to the store object that paired, so
    // a reopened store has to pair again.
    EXPECT_TRUE(reopened->transferSessions().isEmpty());
}

TEST_F(TransferSessionsTest, FailedPairingsChangeNeitherLibraryNorSessions)
{
    phoneA->addClip(clipFor("cam-a", "A001.mov", 1000, 1));
    // Makes the store write its library file before the failures, so that there are bytes to
    // compare with afterwards.
    store->createProject(QStringLiteral("Existing"));
    const QByteArray before = readFile(folders.libraryFile());

    struct Case {
        const char* name;
        std::function<void(PhoneSimulator&)> setUp;
        QString code;
        QString message;
    };
    // These three bodies are the phone's own catalog with one value changed each, so a refusal can
    // be put down to that value: another device id, an unfinished entry or a higher schema
    // version.
    QByteArray otherDevice = phoneA->builtCatalog();
    otherDevice.replace("2B5C1D7E-0000-4000-8000-00000000000A", "2B5C1D7E-0000-4000-8000-00000000000B");
    QByteArray unfinished = phoneA->builtCatalog();
    unfinished.replace("\"finalized\":true", "\"finalized\":false");
    QByteArray version2 = phoneA->builtCatalog();
    version2.replace("\"schemaVersion\":1", "\"schemaVersion\":2");
    // An empty message means that only the common prefix of the error text is checked for that
    // case.
    const Case cases[] = {
        {"wrong code", [](PhoneSimulator&) {}, QStringLiteral("654321"), QString()},
        {"other device", [&](PhoneSimulator& p) { p.setCatalogBody(otherDevice); }, QStringLiteral("123456"),
            QStringLiteral("Secure camera connection failed: Catalog device identity differs from the paired camera.")},
        {"version 2", [&](PhoneSimulator& p) { p.setCatalogBody(version2); }, QStringLiteral("123456"),
            QStringLiteral("Secure camera connection failed: Unsupported catalog version.")},
        {"not finalized", [&](PhoneSimulator& p) { p.setCatalogBody(unfinished); }, QStringLiteral("123456"),
            QString()},
        {"not json", [](PhoneSimulator& p) { p.setCatalogBody(QByteArray("[]")); }, QStringLiteral("123456"),
            QString()},
        {"catalog 500", [](PhoneSimulator& p) { p.setReplyFault(Route::catalog, ReplyFault{.status = 500}); },
            QStringLiteral("123456"),
            QStringLiteral("Secure camera connection failed: Transfer server returned HTTP 500.")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Faults and a replaced catalog stay on the phone until they are reset. Without these two
        // lines the \"version 2\" case would no longer be the one thing wrong in the cases after
        // it.
        phoneA->clearFaults();
        phoneA->setCatalogBody(std::nullopt);
        c.setUp(*phoneA);
        EXPECT_FALSE(pair(*phoneA, c.code));
        EXPECT_FALSE(store->isBusy());
        EXPECT_TRUE(store->transferSessions().isEmpty());
        ASSERT_TRUE(store->errorMessage().has_value());
        EXPECT_TRUE(store->errorMessage()->startsWith(QStringLiteral("Secure camera connection failed: ")));
        if (!c.message.isEmpty()) {
            EXPECT_EQ(*store->errorMessage(), c.message);
        }
        EXPECT_EQ(messages(*store).last(), QStringLiteral("error: ") + *store->errorMessage());
        EXPECT_EQ(readFile(folders.libraryFile()), before);
        EXPECT_EQ(store->library().projects.size(), 1);
        // The error text is shown and also goes into the activity log, so the pairing code must
        // not appear in it.
        EXPECT_FALSE(store->errorMessage()->contains(QStringLiteral("123456")));
    }
}

TEST_F(TransferSessionsTest, PairingLogLineCountsProjectsAndNamesUnassignedTakes)
{
    phoneA->addClip(clipFor("cam-a", "A001.mov", 1000, 1));
    const QJsonObject built = QJsonDocument::fromJson(phoneA->builtCatalog()).object();
    // Takes a real take out of the built catalog and removes its project id, which gives an
    // unassigned take whose other fields are still those the phone wrote.
    QJsonObject unassignedTake = built["projects"].toArray()[0].toObject()["takes"].toArray()[0].toObject();
    unassignedTake.remove("projectId");

    struct Case {
        const char* name;
        std::function<void(QJsonObject&)> edit;
        QString line;
    };
    const Case cases[] = {
        {"one project", [](QJsonObject&) {}, "Paired with Phone A; merged 1 project(s)."},
        {"empty unassigned list", [](QJsonObject& c) { c["unassignedTakes"] = QJsonArray(); },
            "Paired with Phone A; merged 1 project(s)."},
        {"only unassigned takes",
            [&](QJsonObject& c) {
                c["projects"] = QJsonArray();
                c["unassignedTakes"] = QJsonArray{unassignedTake};
            },
            "Paired with Phone A; merged 0 project(s) plus unassigned takes."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QJsonObject catalog = built;
        c.edit(catalog);
        phoneA->setCatalogBody(QJsonDocument(catalog).toJson(QJsonDocument::Compact));
        // Each case gets its own folder and store. In a shared one, the projects merged by an
        // earlier case would still be there and a project would already be selected.
        StoreFolders own;
        AppStoreServices services = StoreFolders::pinnedServices();
        services.transferConfig.clock = Clock::system();
        const auto fresh = own.makeStore(std::move(services));
        ASSERT_TRUE(await(fresh->pairAndConnect(phoneA->discoveredDevice(), QStringLiteral("123456"), true)));
        EXPECT_EQ(messages(*fresh).last(), c.line);
        // Holds for the last case too: its catalog lists no project, yet the library must have one
        // after the merge, and that one becomes the selected project.
        EXPECT_EQ(fresh->selectedProjectID(), fresh->library().projects.first().id);
    }
}

TEST_F(TransferSessionsTest, PairingAgainReplacesTheSessionWithoutEndingItOnThePhone)
{
    phoneA->addClip(clipFor("cam-a", "A001.mov", 1000, 1));
    ASSERT_TRUE(pair(*phoneA));
    // An id that no project has shows that pairing again keeps any earlier choice and does not
    // fall back to the first project.
    store->setSelectedProjectID(QStringLiteral("chosen elsewhere"));
    ASSERT_TRUE(pair(*phoneA));

    EXPECT_EQ(store->transferSessions().size(), 1);
    EXPECT_EQ(phoneA->activeSessionCount(), 2); // the first session was given up, not ended
    for (const RecordedRequest& request : phoneA->requests())
        EXPECT_FALSE(request.target.endsWith("/session/end"));
    EXPECT_EQ(store->selectedProjectID(), QStringLiteral("chosen elsewhere"));
    // The selection above matches no project, so a real one is needed before the download. The
    // download then shows that the replacing session works.
    selectSimulatedTake();
    EXPECT_TRUE(store->canDownloadSelectedTake());
    await(store->downloadSelectedTake());
    EXPECT_FALSE(store->errorMessage().has_value());
}

TEST_F(TransferSessionsTest, DownloadsEveryRangeSizeFromTwoPhones)
{
    const auto phoneB = makePhone("127.0.0.4", "Phone B", "2B5C1D7E-0000-4000-8000-00000000000B");
    // The four sizes sit on the edges of a range: 1 byte, exactly one range, one byte more than a
    // range, and two full ranges with a shorter third.
    const QList<SimulatedClip> clipsA{clipFor("cam-a", "A.mov", 1, 11), clipFor("cam-b", "B.mov", chunk, 12)};
    const QList<SimulatedClip> clipsB{
        clipFor("cam-c", "C.mov", chunk + 1, 13), clipFor("cam-d", "D.mov", 20 * MiB + 3, 14)};
    for (const SimulatedClip& clip : clipsA)
        phoneA->addClip(clip);
    for (const SimulatedClip& clip : clipsB)
        phoneB->addClip(clip);
    ASSERT_TRUE(pair(*phoneA));
    ASSERT_TRUE(pair(*phoneB));
    EXPECT_EQ(store->transferSessions().size(), 2);
    selectSimulatedTake();
    // Both phones name the same take, so their clips meet in one take and a single download has to
    // fetch from two sessions.
    EXPECT_EQ(store->selectedTake()->clips.size(), 4);
    EXPECT_TRUE(store->canDownloadSelectedTake());
    // Drops the pairing requests, which were sent before a session existed, so that the loop over
    // request headers below sees the download's requests alone.
    phoneA->clearRequests();
    phoneB->clearRequests();

    await(store->downloadSelectedTake());

    EXPECT_FALSE(store->errorMessage().has_value()) << store->errorMessage().value_or(QString()).toStdString();
    for (const SimulatedClip& clip : clipsA + clipsB) {
        SCOPED_TRACE(clip.fileName.toStdString());
        const QString path = destinationOf(clip);
        ASSERT_FALSE(path.isEmpty());
        EXPECT_TRUE(path.startsWith(folders.recordings() + QStringLiteral("/")));
        // mid(4) cuts \"cam-\" off the camera id and the literal puts it back, so the folder
        // expected for \"cam-c\" is \"cam-c\".
        EXPECT_TRUE(path.endsWith(QStringLiteral("/cam-") + clip.cameraId.mid(4) + QLatin1Char('/')
            + clip.clipId.toLower() + QLatin1Char('/') + clip.fileName));
        EXPECT_EQ(readFile(path), generatedBytes(clip));
        EXPECT_FALSE(QFileInfo::exists(path + QStringLiteral(".part")));
    }
    EXPECT_EQ(rangesAsked(*phoneA), (QList<QPair<qint64, qint64>>{{0, 0}, {0, chunk - 1}}));
    // C.mov has chunk + 1 bytes, so its second range is the single byte at offset chunk. D.mov
    // ends at byte 20 MiB + 2, because range ends are inclusive. The ranges of C.mov come before
    // those of D.mov, as clips of one phone are fetched one after the other.
    EXPECT_EQ(rangesAsked(*phoneB),
        (QList<QPair<qint64, qint64>>{
            {0, chunk - 1}, {chunk, chunk}, {0, chunk - 1}, {chunk, 2 * chunk - 1}, {2 * chunk, 20 * MiB + 2}}));
    // Every request of a phone carried its own session's credentials.
    for (const RecordedRequest& request : phoneB->requests())
        EXPECT_EQ(request.header("X-ORVO-Session-ID"), QByteArray("sim-session-1"));

    EXPECT_EQ(store->transfers().size(), 4);
    for (const TransferStatus& row : store->transfers()) {
        EXPECT_EQ(row.phase, TransferPhase::ready);
        EXPECT_EQ(row.message, QStringLiteral("Verified"));
        EXPECT_EQ(row.completedBytes, row.totalBytes);
    }
    EXPECT_TRUE(messages(*store).contains(QStringLiteral("Downloaded and verified D.mov.")));
    // Nothing is left to fetch once each clip of the take has its local path, though both sessions
    // are still open.
    EXPECT_FALSE(store->canDownloadSelectedTake());

    // The local paths were saved.
    const auto reopened = makeStore();
    EXPECT_EQ(reopened->library(), store->library());
}

TEST_F(TransferSessionsTest, ResumesFromThePartialFileAfterADroppedConnection)
{
    const SimulatedClip clip = clipFor("cam-a", "Long.mov", 20 * MiB, 21);
    phoneA->addClip(clip);
    ASSERT_TRUE(pair(*phoneA));
    selectSimulatedTake();

    // The second range breaks off half way.
    int fileReplies = 0;
    // A \"Downloading\" row appears when a range has been stored, so the first one is the moment
    // between the first and the second range. The fault set there hits the second reply. The
    // counter grows only on such rows, and comparing it with 1 sets the fault once.
    QObject::connect(store.get(), &AppStore::transfersChanged, [&] {
        if (store->transfers().last().message == QStringLiteral("Downloading") && ++fileReplies == 1)
            phoneA->setReplyFault(Route::file, ReplyFault{.dropAfterBodyBytes = 3 * MiB});
    });
    await(store->downloadSelectedTake());
    QObject::disconnect(store.get(), &AppStore::transfersChanged, nullptr, nullptr);

    const QString partial = partialOf(clip);
    ASSERT_FALSE(partial.isEmpty());
    // The second range broke off after 3 MiB, and none of that is kept. The partial file ends
    // where the last complete range ended, at 8 MiB.
    EXPECT_EQ(QFileInfo(partial).size(), chunk);
    const TransferStatus failed = store->transfers().last();
    EXPECT_EQ(failed.phase, TransferPhase::failed);
    // The failed row reports 0 bytes although the partial file holds 8 MiB; how far the file got
    // shows again in the first row of the next run.
    EXPECT_EQ(failed.completedBytes, 0);
    EXPECT_EQ(failed.totalBytes, 20 * MiB);
    EXPECT_EQ(*store->errorMessage(), QStringLiteral("Download failed for Long.mov: ") + failed.message);
    // The line about the lost session is written after the one about the clip, while
    // errorMessage() still holds the clip's failure.
    EXPECT_EQ(messages(*store).last(),
        QStringLiteral("error: Secure transfer authorization was cancelled after a transport failure."));
    EXPECT_TRUE(store->transferSessions().isEmpty());
    EXPECT_FALSE(store->canDownloadSelectedTake());

    // After pairing again the download resumes at the partial file's length.
    phoneA->clearFaults();
    ASSERT_TRUE(pair(*phoneA));
    phoneA->clearRequests();
    QList<TransferStatus> rows;
    QObject::connect(store.get(), &AppStore::transfersChanged, [&] { rows.append(store->transfers().last()); });
    await(store->downloadSelectedTake());

    ASSERT_FALSE(rows.isEmpty());
    EXPECT_EQ(rows.first().message, QStringLiteral("Resuming"));
    EXPECT_EQ(rows.first().completedBytes, chunk);
    // Of 20 MiB, the first 8 are on disk, so two ranges remain: 8 to 16 MiB and the last 4 MiB.
    // Byte 0 is not asked for again.
    EXPECT_EQ(rangesAsked(*phoneA), (QList<QPair<qint64, qint64>>{{chunk, 2 * chunk - 1}, {2 * chunk, 20 * MiB - 1}}));
    EXPECT_EQ(readFile(destinationOf(clip)), generatedBytes(clip));
    EXPECT_EQ(rows.last().phase, TransferPhase::ready);
}

TEST_F(TransferSessionsTest, CorruptedBytesEmptyThePartialAndDropTheSession)
{
    const SimulatedClip clip = clipFor("cam-a", "A.mov", chunk + 100, 31);
    phoneA->addClip(clip);
    ASSERT_TRUE(pair(*phoneA));
    selectSimulatedTake();
    RangeFault corrupt;
    // Changes a byte without changing the length, so the ranges arrive complete and the hash of
    // the whole file is what exposes the damage.
    corrupt.corruptByteAt = 17;
    phoneA->setRangeFault(corrupt);

    await(store->downloadSelectedTake());

    EXPECT_EQ(*store->errorMessage(),
        QStringLiteral("Download failed for A.mov: Downloaded SHA-256 does not match the phone catalog."));
    // The hash does not tell which byte is wrong, so no part of the partial file can be kept for
    // resuming. Emptying it makes the next run begin at byte 0.
    EXPECT_EQ(QFileInfo(partialOf(clip)).size(), 0);
    EXPECT_TRUE(destinationOf(clip).isEmpty());
    EXPECT_TRUE(store->transferSessions().isEmpty());

    // A clean retry starts over from byte 0 and succeeds.
    phoneA->clearFaults();
    ASSERT_TRUE(pair(*phoneA));
    phoneA->clearRequests();
    await(store->downloadSelectedTake());
    EXPECT_EQ(rangesAsked(*phoneA).first(), (QPair<qint64, qint64>{0, chunk - 1}));
    EXPECT_EQ(readFile(destinationOf(clip)), generatedBytes(clip));
}

TEST_F(TransferSessionsTest, ExistingDestinationIsAdoptedOrLeftUntouched)
{
    const SimulatedClip good = clipFor("cam-a", "Good.mov", 5000, 41);
    const SimulatedClip bad = clipFor("cam-b", "Bad.mov", 6000, 42);
    phoneA->addClip(good);
    phoneA->addClip(bad);
    ASSERT_TRUE(pair(*phoneA));
    selectSimulatedTake();
    const QString project = store->selectedProject()->id;

    // Put files where the downloads would go: the right bytes for one, other
    // bytes for the other.
    const auto place = [&](const SimulatedClip& clip, const QByteArray& bytes) {
        // Repeats the store's layout of project, take, camera, clip and file name, with the
        // project and clip ids in lower case. The arg() call with several values fills the markers
        // in one pass, so a percent sign in the folder path cannot be taken for a marker.
        const QString path
            = QStringLiteral("%1/%2/take-001/%3/%4/%5")
                  .arg(folders.recordings(), project.toLower(), clip.cameraId, clip.clipId.toLower(), clip.fileName);
        writeFile(path, bytes);
        return path;
    };
    const QString goodPath = place(good, generatedBytes(good));
    const QString badPath = place(bad, QByteArray("someone else's file"));
    const QByteArray libraryBefore = readFile(folders.libraryFile());
    const qsizetype linesBefore = store->activities().size();
    phoneA->clearRequests();

    await(store->downloadSelectedTake());

    // The check of an existing destination comes before the first request, so neither clip costs a
    // transfer, whether its file is adopted or refused.
    EXPECT_TRUE(rangesAsked(*phoneA).isEmpty());
    EXPECT_EQ(destinationOf(good), goodPath);
    EXPECT_TRUE(destinationOf(bad).isEmpty());
    EXPECT_EQ(readFile(badPath), QByteArray("someone else's file"));
    EXPECT_EQ(*store->errorMessage(),
        QStringLiteral("Download failed for Bad.mov: Existing destination hash differs; move it before retrying."));
    // Adopting writes no line and no file; the failure keeps the session.
    EXPECT_EQ(store->activities().size(), linesBefore + 1);
    EXPECT_EQ(readFile(folders.libraryFile()), libraryBefore);
    EXPECT_EQ(store->transferSessions().size(), 1);
}

TEST_F(TransferSessionsTest, RepairingDuringAHeldRangeKeepsTheNewSession)
{
    const SimulatedClip clip = clipFor("cam-a", "A.mov", 3 * MiB, 51);
    phoneA->addClip(clip);
    ASSERT_TRUE(pair(*phoneA));
    selectSimulatedTake();
    // Stops the reply after 1000 bytes, which leaves the download suspended in the middle of its
    // only range.
    phoneA->setReplyFault(Route::file, ReplyFault{.holdAfterBodyBytes = 1000});

    // A QCoro task starts running at once, not when it is awaited. The download is therefore
    // already under way while spinUntil() turns the event loop.
    QCoro::Task<> downloading = store->downloadSelectedTake();
    spinUntil([&] { return phoneA->heldCount() == 1; });
    // The fault has to go before pairing again, so that the download at the end of the test is not
    // held as well. The reply already held stays held until releaseHeld().
    phoneA->clearFaults();
    ASSERT_TRUE(pair(*phoneA)); // replaces and invalidates the client the download uses
    await(std::move(downloading));
    phoneA->releaseHeld();

    EXPECT_TRUE(store->errorMessage()->startsWith(QStringLiteral("Download failed for A.mov: ")));
    // The old download fails after the new session was registered for the same phone. Its cleanup
    // must see that the session is no longer its own; if it went by device id alone, it would drop
    // the new one.
    ASSERT_EQ(store->transferSessions().size(), 1);
    EXPECT_TRUE(store->canDownloadSelectedTake());
    EXPECT_FALSE(messages(*store).contains(
        QStringLiteral("error: Secure transfer authorization was cancelled after a transport failure.")));

    await(store->downloadSelectedTake());
    EXPECT_EQ(readFile(destinationOf(clip)), generatedBytes(clip));
}

TEST_F(TransferSessionsTest, ASecondRunNeverWritesTheSamePartialFile)
{
    const SimulatedClip clip = clipFor("cam-a", "A.mov", 2 * MiB, 61);
    phoneA->addClip(clip);
    ASSERT_TRUE(pair(*phoneA));
    selectSimulatedTake();
    phoneA->setReplyFault(Route::file, ReplyFault{.hold = true});

    QCoro::Task<> first = store->downloadSelectedTake();
    spinUntil([&] { return phoneA->heldCount() == 1; });
    // Must return while the first run is still suspended. The hold is still set, so a second range
    // request would be held too and would show in the count below.
    await(store->downloadSelectedTake()); // skips the clip in flight
    EXPECT_EQ(rangesAsked(*phoneA).size(), 1);
    // The clip of 2 MiB fits into one range, so releasing this reply is enough for the first run
    // to finish.
    phoneA->releaseHeld();
    await(std::move(first));

    EXPECT_FALSE(store->errorMessage().has_value());
    EXPECT_EQ(readFile(destinationOf(clip)), generatedBytes(clip));
}

TEST_F(TransferSessionsTest, VeryLongFileNamesStillDownload)
{
    // Many file systems allow 255 bytes for a name. With \".part\" added this one would have 260,
    // so the partial file cannot simply take the clip's name plus that suffix.
    const QString name = QString(251, QLatin1Char('n')) + QStringLiteral(".mov"); // 255 bytes
    const SimulatedClip clip = clipFor("cam-a", name, 4096, 71);
    phoneA->addClip(clip);
    ASSERT_TRUE(pair(*phoneA));
    selectSimulatedTake();
    await(store->downloadSelectedTake());
    EXPECT_FALSE(store->errorMessage().has_value()) << store->errorMessage()->toStdString();
    EXPECT_EQ(readFile(destinationOf(clip)), generatedBytes(clip));
}

TEST_F(TransferSessionsTest, MetadataAndUrlChecksWriteNoRow)
{
    phoneA->addClip(clipFor("cam-a", "A.mov", 1000, 81));
    ASSERT_TRUE(pair(*phoneA));
    selectSimulatedTake();
    ORVOLibrary library = store->library();
    // Refers into the local copy of the library, so the store sees none of the edits until
    // setLibrary() is called. The clips below are copies too, which makes it possible to replace
    // the list they came from.
    ORVOTake& take = library.projects.first().takes.first();
    ORVOClip ok = take.clips.first();
    ORVOClip noSize = ok;
    noSize.id = "no-size";
    noSize.cameraId = "cam-no-size";
    noSize.sizeBytes = 0;
    ORVOClip otherOrigin = ok;
    otherOrigin.id = "other-origin";
    otherOrigin.cameraId = "cam-other";
    otherOrigin.remoteURL = "https://127.0.0.9:1/orvo/v1/files/other-origin";
    // A file name that is not one name would write outside the clip's folder.
    ORVOClip escaping = ok;
    escaping.id = "escaping";
    escaping.cameraId = "cam-escaping";
    // The clip folder lies four levels below the recordings folder: project, take, camera and
    // clip. Four steps up lead to the recordings folder itself, which is where the checks below
    // look for the file and its partial.
    escaping.fileName = "../../../../escaped.mov";
    ORVOClip dotDot = escaping;
    dotDot.id = "dot-dot";
    dotDot.cameraId = "cam-dot-dot";
    dotDot.fileName = "..";
    // The good clip stands last, so it is reached only if the refused clips before it do not end
    // the run.
    take.clips = {noSize, otherOrigin, escaping, dotDot, ok};
    AppStoreTestAccess::setLibrary(*store, library);

    await(store->downloadSelectedTake());

    const QStringList lines = messages(*store);
    EXPECT_TRUE(lines.contains(QStringLiteral("error: cam-no-size has no compatible range-download metadata.")));
    EXPECT_TRUE(lines.contains(QStringLiteral("error: cam-escaping has no compatible range-download metadata.")));
    EXPECT_TRUE(lines.contains(QStringLiteral("error: cam-dot-dot has no compatible range-download metadata.")));
    EXPECT_FALSE(QFileInfo::exists(folders.recordings() + QStringLiteral("/escaped.mov")));
    EXPECT_FALSE(QFileInfo::exists(folders.recordings() + QStringLiteral("/escaped.mov.part")));
    EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [](const QString& line) {
        return line.startsWith(QStringLiteral("error: Rejected file URL for cam-other: "));
    }));
    // A refused clip leaves a line in the activity log but no transfer row, and it does not cost
    // the session, since no transfer of it had begun.
    ASSERT_EQ(store->transfers().size(), 1);
    EXPECT_EQ(store->transfers().first().id, ok.id);
    EXPECT_EQ(store->transfers().first().phase, TransferPhase::ready);
    EXPECT_EQ(store->transferSessions().size(), 1);
}

TEST_F(TransferSessionsTest, EndingSessions)
{
    const auto phoneB = makePhone("127.0.0.4", "Phone B", "2B5C1D7E-0000-4000-8000-00000000000B");
    phoneA->addClip(clipFor("cam-a", "A.mov", 10, 91));
    phoneB->addClip(clipFor("cam-b", "B.mov", 10, 92));
    ASSERT_TRUE(pair(*phoneA));
    ASSERT_TRUE(pair(*phoneB));
    selectSimulatedTake();
    EXPECT_TRUE(store->canDownloadSelectedTake());
    const qsizetype lines = store->activities().size();

    // An id without a session is ignored without a line in the log. The second
    // endAllTransferSessions() below is held to the same rule.
    await(store->endTransferSession(QStringLiteral("unknown")));
    EXPECT_EQ(store->activities().size(), lines);

    await(store->endTransferSession(phoneA->config().deviceId));
    EXPECT_EQ(messages(*store).last(), QStringLiteral("Ended secure transfer session with Phone A."));
    EXPECT_EQ(phoneA->activeSessionCount(), 0);
    EXPECT_EQ(store->transferSessions().size(), 1);
    // One clip without a session is enough to turn the download off, though phone B could still
    // deliver its own clip.
    EXPECT_FALSE(store->canDownloadSelectedTake()); // cam-a's phone has no session now

    await(store->endAllTransferSessions());
    EXPECT_EQ(messages(*store).last(), QStringLiteral("Ended all secure transfer sessions."));
    EXPECT_EQ(phoneB->activeSessionCount(), 0);
    EXPECT_TRUE(store->transferSessions().isEmpty());
    const qsizetype after = store->activities().size();
    await(store->endAllTransferSessions());
    EXPECT_EQ(store->activities().size(), after);
}

TEST_F(TransferSessionsTest, IdsWithoutSafeCharactersKeepTheirFolderLevels)
{
    const SimulatedClip clip = clipFor("cam-a", "A.mov", 1000, 101);
    phoneA->addClip(clip);
    ASSERT_TRUE(pair(*phoneA));
    // A project id ".." and a take id "/" have empty folder-safe forms.
    ORVOLibrary library = store->library();
    library.projects.first().id = "..";
    library.projects.first().takes.first().id = "/";
    AppStoreTestAccess::setLibrary(*store, library);
    // Pairing selected the project under its old id, which no longer exists in the edited library,
    // so both ids have to be selected anew.
    store->setSelectedProjectID(QStringLiteral(".."));
    store->setSelectedTakeID(QStringLiteral("/"));

    await(store->downloadSelectedTake());

    EXPECT_FALSE(store->errorMessage().has_value()) << store->errorMessage()->toStdString();
    // Each empty form is replaced by an underscore. If it were left out, the path would lose a
    // level, and different takes or projects could end up in one folder.
    const QString expected = QStringLiteral("%1/_/_/cam-a/%2/A.mov").arg(folders.recordings(), clip.clipId.toLower());
    EXPECT_EQ(store->selectedTake()->clips.first().localPath, expected);
    EXPECT_EQ(readFile(expected), generatedBytes(clip));
    // With \"_\" as the only entry, nothing was written beside the expected project folder.
    EXPECT_EQ(QDir(folders.recordings()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList{"_"});
}

TEST_F(TransferSessionsTest, ClipsWhoseFolderNamesCoincideNeverShareAFile)
{
    // Cameras "Cam A" and "cam.a", one clip id in upper and in lower case:
    // one folder-safe form each, so one usual destination for both.
    const QString clipId = QStringLiteral("3F2504E0-4F89-11D3-9A0C-0305E82C3301");
    // The sizes 3000 and 5000 and the different seeds make a mix-up visible: if one clip took the
    // other's file, the comparison of bytes below would fail.
    SimulatedClip first = clipFor("Cam A", "A.mov", 3000, 121);
    first.clipId = clipId;
    SimulatedClip second = clipFor("cam.a", "A.mov", 5000, 122);
    second.clipId = clipId.toLower();
    const SimulatedClip apart = clipFor("cam-b", "A.mov", 1000, 123);
    for (const SimulatedClip& clip : {first, second, apart})
        phoneA->addClip(clip);
    ASSERT_TRUE(pair(*phoneA)) << messages(*store).join("\n").toStdString();
    selectSimulatedTake();

    await(store->downloadSelectedTake());

    EXPECT_FALSE(store->errorMessage().has_value()) << store->errorMessage()->toStdString();
    const QString take = folders.recordings() + QLatin1Char('/') + store->selectedProject()->id.toLower()
        + QStringLiteral("/take-001/");
    for (const SimulatedClip& clip : {first, second}) {
        SCOPED_TRACE(clip.clipId.toStdString());
        const QString path = destinationOf(clip);
        // Both clips get an addition after the lower-case clip id, not just the second one. The
        // dash at the end of the expected prefix checks that it is there.
        EXPECT_TRUE(path.startsWith(take + QStringLiteral("cam-a/") + clipId.toLower() + QLatin1Char('-')))
            << path.toStdString();
        EXPECT_EQ(readFile(path), generatedBytes(clip));
    }
    EXPECT_NE(destinationOf(first), destinationOf(second));
    // A clip that shares nothing keeps its usual place.
    EXPECT_EQ(
        destinationOf(apart), take + QStringLiteral("cam-b/") + apart.clipId.toLower() + QStringLiteral("/A.mov"));
}

TEST_F(TransferSessionsTest, StoreGoneWhileARangeIsInFlight)
{
    const SimulatedClip clip = clipFor("cam-a", "A.mov", 2 * MiB, 111);
    phoneA->addClip(clip);
    ASSERT_TRUE(pair(*phoneA));
    selectSimulatedTake();
    phoneA->setReplyFault(Route::file, ReplyFault{.hold = true});

    QCoro::Task<> downloading = store->downloadSelectedTake();
    spinUntil([&] { return phoneA->heldCount() == 1; });
    // Looked up while the reply is held: the partial file already exists at this point, still
    // empty, and its path is needed after the store is gone.
    const QString partial = partialOf(clip);
    // The suspended download outlives the store: when its range arrives it
    // must touch nothing of the store and record nothing.
    store.reset();
    phoneA->releaseHeld();
    // The task must come to an end even without its store; a coroutine that stayed suspended would
    // run into the time limit here.
    spinUntil([&] { return downloading.isReady(); });

    ASSERT_FALSE(partial.isEmpty());
    // The range did arrive, but its bytes were not kept, and no finished file was put in place.
    EXPECT_EQ(QFileInfo(partial).size(), 0);
    EXPECT_FALSE(QFileInfo::exists(QFileInfo(partial).path() + QStringLiteral("/A.mov")));
}

namespace {

// Where the partial file of a clip of the simulated take lives before any
// download made it.
QString partialPathOf(const StoreFolders& folders, const AppStore& store, const SimulatedClip& clip)
{
    // Builds the path from the ids, so it also works before the file exists, unlike partialOf().
    // It needs a selected project, and a camera id that is already in its folder form, such as
    // \"cam-a\".
    return QStringLiteral("%1/%2/take-001/%3/%4/%5.part")
        .arg(folders.recordings(), store.selectedProject()->id.toLower(), clip.cameraId, clip.clipId.toLower(),
            clip.fileName);
}

} // namespace

TEST_F(TransferSessionsTest, ARangeThatFailsLeavesThePartialAtItsStart)
{
    AppStoreServices services = StoreFolders::pinnedServices();
    services.transferConfig.requestTimeout = 10s;
    // Lets the stalled case end after 300 ms without data; the limit for a whole request stays at
    // 10 s.
    services.transferConfig.idleTimeout = 300ms;
    services.transferConfig.clock = Clock::system();
    store = folders.makeStore(std::move(services));
    const SimulatedClip clip = clipFor("cam-a", "Long.mov", 20 * MiB, 121);
    phoneA->addClip(clip);
    ASSERT_TRUE(pair(*phoneA));
    selectSimulatedTake();
    // An earlier run kept the first range.
    const QString partial = partialPathOf(folders, *store, clip);
    // Exactly one full range, so the next request starts at 8 MiB and each failure below has kept
    // bytes that it could damage.
    writeFile(partial, generatedBytes(clip).left(chunk));

    const QString length = QStringLiteral("Downloaded chunk length does not match the requested range.");
    struct Case {
        const char* name;
        ReplyFault reply;
        RangeFault range;
        QString message; // empty: the transport's own text
    };
    RangeFault otherFile;
    otherFile.sha256.value = QByteArray(64, 'e');
    RangeFault longBody;
    // Sends 4096 bytes more than were asked for. Storing them would shift all later data, so the
    // length is checked against the range in this direction as well.
    longBody.bodyLengthDelta = 4096;
    const Case cases[] = {
        {"cut short by the phone", ReplyFault{.dropAfterBodyBytes = 3 * MiB}, {}, length},
        {"connection reset", ReplyFault{.resetAfterBodyBytes = 3 * MiB}, {}, QString()},
        {"stalled", ReplyFault{.holdAfterBodyBytes = 3 * MiB}, {},
            QStringLiteral("The camera did not answer in time.")},
        {"another file's identity", {}, otherFile, QStringLiteral("File identity headers do not match the catalog.")},
        {"longer than the range", {}, longBody, length},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        phoneA->clearFaults();
        // Each case ends without a session, so the next one has to pair first. The faults are set
        // after pairing and are meant for the file requests.
        ASSERT_TRUE(pair(*phoneA));
        phoneA->setReplyFault(Route::file, c.reply);
        phoneA->setRangeFault(c.range);
        phoneA->clearRequests();

        await(store->downloadSelectedTake());
        // Lets go of the reply that the stalled case left hanging on the phone.
        phoneA->releaseHeld();

        // One request per case: the failed range is not tried again within the run, and no later
        // range is asked for.
        EXPECT_EQ(rangesAsked(*phoneA), (QList<QPair<qint64, qint64>>{{chunk, 2 * chunk - 1}}));
        // Compares content, not just length, since up to 3 MiB of the failed range had arrived in
        // some cases. It also means that the next case starts from the same partial file.
        EXPECT_EQ(readFile(partial), generatedBytes(clip).left(chunk));
        const TransferStatus failed = store->transfers().last();
        EXPECT_EQ(failed.phase, TransferPhase::failed);
        if (!c.message.isEmpty()) {
            EXPECT_EQ(failed.message, c.message);
        }
        EXPECT_EQ(*store->errorMessage(), QStringLiteral("Download failed for Long.mov: ") + failed.message);
        EXPECT_TRUE(store->transferSessions().isEmpty());
    }
}

TEST_F(TransferSessionsTest, ResumesAPartialLeftInTheMiddleOfARange)
{
    // A run killed while a range was streaming in kept part of that range.
    const SimulatedClip clip = clipFor("cam-a", "Long.mov", 20 * MiB + 7, 131);
    phoneA->addClip(clip);
    ASSERT_TRUE(pair(*phoneA));
    selectSimulatedTake();
    // Gives 9623175 bytes, which is not a multiple of the range length. Resuming must go on from
    // this very byte and not from the start of the range it lies in.
    const qint64 kept = chunk + 1234567;
    writeFile(partialPathOf(folders, *store, clip), generatedBytes(clip).left(kept));
    phoneA->clearRequests();
    QList<TransferStatus> rows;
    QObject::connect(store.get(), &AppStore::transfersChanged, [&] { rows.append(store->transfers().last()); });

    await(store->downloadSelectedTake());

    EXPECT_FALSE(store->errorMessage().has_value()) << store->errorMessage()->toStdString();
    // Ranges are counted from the resume point: 9623175 to 18011782, then 18011783 to 20971526,
    // the last byte of the clip.
    EXPECT_EQ(rangesAsked(*phoneA),
        (QList<QPair<qint64, qint64>>{{kept, kept + chunk - 1}, {kept + chunk, clip.sizeBytes - 1}}));
    QStringList messages;
    QList<qint64> completed;
    for (const TransferStatus& row : rows) {
        messages.append(row.message);
        completed.append(row.completedBytes);
    }
    EXPECT_EQ(messages,
        (QStringList{"Resuming", "Downloading", "Downloading", "Checking SHA-256", QStringLiteral("Verified")}));
    // The two \"Downloading\" rows give the size after each stored range. Checking and the final
    // row stay at the full size, so the progress does not go backwards.
    EXPECT_EQ(completed, (QList<qint64>{kept, kept + chunk, clip.sizeBytes, clip.sizeBytes, clip.sizeBytes}));
    EXPECT_EQ(readFile(destinationOf(clip)), generatedBytes(clip));
}

TEST_F(TransferSessionsTest, TheFinalCheckCatchesAFlippedBit)
{
    const SimulatedClip clip = clipFor("cam-a", "A.mov", 2 * chunk + 5, 141);
    phoneA->addClip(clip);
    struct Case {
        const char* name;
        std::optional<qint64> servedFlip; // a bit flipped in what the phone sends
        std::optional<qint64> keptFlip; // a bit flipped in the partial an earlier run left
    };
    const Case cases[] = {
        {"in a served range", chunk + 4242, std::nullopt},
        {"in the partial file resumed", std::nullopt, 4242},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        phoneA->clearFaults();
        ASSERT_TRUE(pair(*phoneA));
        selectSimulatedTake();
        const QString partial = partialPathOf(folders, *store, clip);
        // The case before leaves an emptied partial file behind; removing it gives each case the
        // same start.
        QFile::remove(partial);
        if (c.keptFlip) {
            // Keeps chunk + 99 bytes, so the resumed run starts beyond the flipped byte at 4242.
            QByteArray earlier = generatedBytes(clip).left(chunk + 99);
            earlier[*c.keptFlip] = char(earlier[*c.keptFlip] ^ 0x01);
            writeFile(partial, earlier);
        }
        RangeFault flip;
        // An empty optional leaves the fault switched off, as in the case where the flip is in the
        // kept file.
        flip.flipBitAtFileOffset = c.servedFlip;
        phoneA->setRangeFault(flip);

        await(store->downloadSelectedTake());

        EXPECT_EQ(*store->errorMessage(),
            QStringLiteral("Download failed for A.mov: Downloaded SHA-256 does not match the phone catalog."));
        EXPECT_EQ(QFileInfo(partial).size(), 0);
        EXPECT_TRUE(destinationOf(clip).isEmpty());
        EXPECT_TRUE(store->transferSessions().isEmpty());
    }

    // Emptied, the partial file starts over cleanly.
    phoneA->clearFaults();
    ASSERT_TRUE(pair(*phoneA));
    // Removes the message left by the failed cases, so that the check after the download speaks
    // for this run alone.
    store->setErrorMessage(std::nullopt);
    await(store->downloadSelectedTake());
    EXPECT_FALSE(store->errorMessage().has_value());
    EXPECT_EQ(readFile(destinationOf(clip)), generatedBytes(clip));
}
