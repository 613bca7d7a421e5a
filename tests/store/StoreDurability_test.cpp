// The library and the collector identity on a full disk, after a crash
// between writing and renaming, and with named pipes in their place.

#include "StoreTestSupport.h"

#include "model/UUIDText.h"
#include "store/CollectorIdentity.h"
#include "support/PrivateTmpfs.h"
#include "support/SkipOrFail.h"

#include <QDir>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <fcntl.h>
#include <mutex>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

using namespace orvo;
using namespace orvo::test;

namespace {

// The full-disk cases count in this unit: with one page left free, a document of at most 4096
// bytes still fits.
constexpr qint64 page = 4096;
constexpr qint64 diskSize = 1024 * 1024;

const QString collectorError
    = QStringLiteral("Could not persist this computer's collector identity; a temporary identity will be used.");

// System is needed to list named pipes, and Hidden so that a leftover starting with a dot cannot
// go unnoticed. The result is sorted by name, so it compares directly with a sorted list. A folder
// that does not exist gives an empty list, the same as an empty folder.
QStringList entries(const QString& folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System, QDir::Name);
}

// Frees readers stuck opening a named pipe (by opening its other end) once
// the test has not finished after a while, so that a regression fails the
// test instead of hanging it.
class PipeWatchdog {
public:
    explicit PipeWatchdog(QStringList pipes) : m_pipes(std::move(pipes))
    {
        // The thread is started in the body, not in the initialiser list, because m_mutex, m_done
        // and the two flags are declared after m_thread and must exist before the lambda uses
        // them.
        m_thread = std::thread([this] {
            std::unique_lock lock(m_mutex);
            auto wait = std::chrono::milliseconds(30000);
            // With a predicate, wait_for returns false only when the time ran out and m_finished
            // is still false. A test that finishes within 30 seconds therefore never enters the
            // loop body, and m_fired stays false.
            while (!m_done.wait_for(lock, wait, [this] { return m_finished; })) {
                m_fired = true;
                for (const QString& pipe : m_pipes) {
                    // O_NONBLOCK keeps the watchdog from getting stuck itself: opening a pipe for
                    // writing then fails at once when nobody reads, and succeeds when a reader is
                    // waiting. Closing the descriptor gives that reader an end of file. Without
                    // O_CREAT, a path that does not exist is not created.
                    const int fd = ::open(QFile::encodeName(pipe).constData(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
                    if (fd >= 0)
                        ::close(fd);
                }
                // After the first timeout the pipes are tried every 100 ms, since a freed reader
                // may go on to open another pipe, or the same one again.
                wait = std::chrono::milliseconds(100);
            }
        });
    }
    ~PipeWatchdog() { finish(); }

    // True when a reader had to be freed.
    bool finish()
    {
        {
            // Setting the flag under the mutex means the thread cannot check it, miss the
            // notification and then sleep through a whole wait. The inner block releases the mutex
            // before join, because the thread needs it to wake up.
            std::lock_guard lock(m_mutex);
            m_finished = true;
        }
        m_done.notify_all();
        // The destructor calls finish again after a test has called it. The thread is no longer
        // joinable then, so the second call only returns the result.
        if (m_thread.joinable())
            m_thread.join();
        return m_fired;
    }

private:
    QStringList m_pipes;
    std::thread m_thread;
    std::mutex m_mutex;
    std::condition_variable m_done;
    bool m_finished = false;
    std::atomic<bool> m_fired = false;
};

} // namespace

TEST(StoreFullDisk, ASaveThatDoesNotFitKeepsTheOldLibrary)
{
    struct Case {
        const char* name;
        qint64 leftBytes;
        qsizetype projectNameLength;
        bool fits;
    };
    // The old library stays on the disk while its replacement is written, so the free space must
    // hold the entire new document. A name of 100 characters fits in the 4096 bytes left; one of 2
    // * 4096 = 8192 characters cannot. With nothing left, even a name of 10 characters fails.
    const Case cases[] = {
        {"the new document fits in the space left", page, 100, true},
        {"the new document needs more than is left", page, 2 * page, false},
        {"no space left at all", 0, 10, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PrivateTmpfs disk(diskSize);
        if (!disk.unavailableReason().isEmpty())
            ORVO_SKIP_OR_FAIL(disk.unavailableReason().toStdString());
        const QString support = disk.path() + QStringLiteral("/support");
        const QString libraryFile = support + QStringLiteral("/library.json");
        AppStore store(support, disk.path() + QStringLiteral("/recordings"), StoreFolders::pinnedServices());
        store.createProject(QStringLiteral("Harbour"));
        ASSERT_FALSE(store.errorMessage());
        const QByteArray before = readFile(libraryFile);
        const QStringList filesBefore = entries(support);
        ASSERT_EQ(filesBefore, (QStringList{"collector-id.txt", "library.json"}));
        // The disk is filled only after the first save, so that there is an old library to lose
        // and the identity file is already written.
        ASSERT_TRUE(disk.fillLeaving(c.leftBytes)) << disk.freeBytes();

        const QString name(c.projectNameLength, QLatin1Char('n'));
        store.createProject(name);

        ASSERT_EQ(store.library().projects.size(), 2); // the change stays in memory
        EXPECT_EQ(store.activities()[0].message, QStringLiteral("Created project ") + name + QLatin1Char('.'));
        EXPECT_EQ(entries(support), filesBefore); // no temporary file left
        if (c.fits) {
            EXPECT_FALSE(store.errorMessage()) << store.errorMessage()->toStdString();
            // A second store on the same folder knows only what reached the disk, so equality
            // shows that the save was complete.
            EXPECT_EQ(AppStore(support, std::nullopt, StoreFolders::pinnedServices()).library(), store.library());
            continue;
        }
        ASSERT_TRUE(store.errorMessage());
        EXPECT_TRUE(
            store.errorMessage()->startsWith(QStringLiteral("Could not save the Orvo library: Could not write")))
            << store.errorMessage()->toStdString();
        EXPECT_TRUE(store.errorMessage()->endsWith(QStringLiteral("No space left on device")))
            << store.errorMessage()->toStdString();
        // The log is newest first: the save failed before "Created project" was logged, which puts
        // its message at index 1.
        EXPECT_EQ(store.activities()[1].message, *store.errorMessage());
        EXPECT_TRUE(store.activities()[1].isError);
        EXPECT_EQ(readFile(libraryFile), before);

        // With room again, the next save writes the whole change.
        disk.release();
        // Saving directly, without another operation, shows that the project refused earlier is
        // still in memory and gets written now.
        AppStoreTestAccess::save(store);
        EXPECT_EQ(AppStore(support, std::nullopt, StoreFolders::pinnedServices()).library(), store.library());
        EXPECT_EQ(entries(support), filesBefore);
    }
}

TEST(StoreFullDisk, FirstStartReportsTheIdentityItCouldNotWrite)
{
    PrivateTmpfs disk(diskSize);
    if (!disk.unavailableReason().isEmpty())
        ORVO_SKIP_OR_FAIL(disk.unavailableReason().toStdString());
    // The disk is full before the store first runs, so its very first write, the identity, has to
    // fail.
    ASSERT_TRUE(disk.fillLeaving(0));
    const QString support = disk.path() + QStringLiteral("/support");

    AppStore store(support, std::nullopt, StoreFolders::pinnedServices());
    ASSERT_EQ(store.activities().size(), 1);
    EXPECT_EQ(store.activities()[0].message, collectorError);
    EXPECT_TRUE(store.activities()[0].isError);
    // Identity trouble goes to the activity log only; errorMessage stays unset.
    EXPECT_FALSE(store.errorMessage());
    EXPECT_TRUE(isStandardUUIDText(store.collectorIdentity()));
    EXPECT_EQ(entries(support), QStringList()); // neither an empty identity file nor a temporary one

    disk.release();
    AppStore later(support, std::nullopt, StoreFolders::pinnedServices());
    EXPECT_TRUE(later.activities().isEmpty());
    // The temporary identity was kept nowhere, so the next start has to make a new one, and this
    // time it is stored.
    EXPECT_NE(later.collectorIdentity(), store.collectorIdentity());
    EXPECT_EQ(readFile(support + QStringLiteral("/collector-id.txt")), later.collectorIdentity().toUtf8());
}

TEST(StorePersistence, TemporaryFilesOfAnInterruptedSaveAreRemovedAndNothingElse)
{
    StoreFolders folders;
    const QString support = folders.storage();
    writeFile(folders.libraryFile(), R"({"projects": [{"id": "p", "name": "Harbour", "takes": []}]})");
    writeFile(support + QStringLiteral("/collector-id.txt"), "3f2504e0-4f89-11d3-9a0c-0305e82c3301");
    // What a kill between writing and renaming leaves: the one temporary
    // name of each file.
    writeFile(support + QStringLiteral("/library.json.tmp"), R"({"projects": []})");
    writeFile(support + QStringLiteral("/collector-id.txt.tmp"), "00000000-0000-0000-0000-000000000000");
    // Names that only look alike belong to someone else.
    const QStringList others{"library.json.a1B2c3", "library.json.tmp.keep", "library.json.unreadable-x", "x.tmp"};
    for (const QString& other : others)
        writeFile(support + QLatin1Char('/') + other, "keep");
    // A folder whose name merely begins with the temporary name would be caught by a clean-up that
    // matches prefixes.
    QDir().mkpath(support + QStringLiteral("/library.json.tmp-folder"));

    auto store = folders.makeStore();
    // One project means the real document was loaded; the leftover lists none.
    EXPECT_EQ(store->library().projects.size(), 1);
    EXPECT_EQ(store->collectorIdentity(), QStringLiteral("3f2504e0-4f89-11d3-9a0c-0305e82c3301"));
    EXPECT_TRUE(store->activities().isEmpty());
    QStringList expected = others + QStringList{"collector-id.txt", "library.json", "library.json.tmp-folder"};
    expected.sort();
    EXPECT_EQ(entries(support), expected);

    // A save that finds a leftover of its own name replaces it.
    writeFile(support + QStringLiteral("/library.json.tmp"), "half a docu");
    store->createProject(QStringLiteral("Dock"));
    EXPECT_FALSE(store->errorMessage());
    EXPECT_EQ(entries(support), expected);
    EXPECT_EQ(folders.makeStore()->library().projects.size(), 2);
    for (const QString& other : others)
        EXPECT_EQ(readFile(support + QLatin1Char('/') + other), QByteArray("keep"));
}

TEST(StoreUnreadableLibrary, NamedPipesAreRefusedWithoutWaiting)
{
    StoreFolders folders;
    const QString collectorFile = folders.storage() + QStringLiteral("/collector-id.txt");
    QDir().mkpath(folders.storage());
    // A plain open for reading waits on a pipe until a writer appears, and this test has none.
    // Mode 0644 lets the owner read, so a refusal does not come from missing permission.
    for (const QString& pipe : {folders.libraryFile(), collectorFile})
        ASSERT_EQ(::mkfifo(QFile::encodeName(pipe).constData(), 0644), 0);

    // The watchdog has to run before the store is made, since the constructor does the reading.
    // The third path is where the library pipe ends up after the move, so a reader stuck there is
    // freed as well.
    PipeWatchdog watchdog({folders.libraryFile(), collectorFile, folders.unreadableLibraryFile()});
    auto store = folders.makeStore();
    EXPECT_FALSE(watchdog.finish()) << "the store waited on a named pipe";

    // The identity file is replaced by a real one, without a message.
    EXPECT_TRUE(isStandardUUIDText(store->collectorIdentity()));
    EXPECT_EQ(readFile(collectorFile), store->collectorIdentity().toUtf8());
    // The library is unreadable: moved aside and reported.
    ASSERT_TRUE(store->errorMessage());
    EXPECT_TRUE(store->errorMessage()->startsWith(QStringLiteral("Could not load the Orvo library: ")));
    EXPECT_TRUE(store->errorMessage()->contains(QStringLiteral("not a regular file")))
        << store->errorMessage()->toStdString();
    ASSERT_EQ(store->activities().size(), 1);
    EXPECT_FALSE(QFileInfo::exists(folders.libraryFile()));
    // lstat inspects the entry without opening it; reading the moved pipe would block the test.
    // The file type shows that the pipe itself was moved.
    struct stat moved { };
    ASSERT_EQ(::lstat(QFile::encodeName(folders.unreadableLibraryFile()).constData(), &moved), 0);
    EXPECT_TRUE(S_ISFIFO(moved.st_mode));

    // Moving the pipe away freed the library's name, so an ordinary save works again.
    store->createProject(QStringLiteral("Harbour"));
    EXPECT_EQ(folders.makeStore()->library(), store->library());
}
