/*
 * Drives the sheet and pairing state of a library window directly, without widgets, against stores
 * built in test folders. Calls on the state either change its own fields or hand them to the
 * store, so the checks read both sides: the state for what is open and typed, the store for what
 * was created, renamed or paired. The first fixture supplies a store with projects; the second
 * derives from it and swaps in an empty store and a simulated phone. The pairing tests wait on a
 * coroutine, and the last one destroys the state while that coroutine is suspended.
 */
#include "AppTestSupport.h"

#include "PhoneSimulator.h"
#include "app/LibraryWindowState.h"
#include "support/AwaitInTest.h"
#include "support/EventLoop.h"
#include "support/Printing.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

using namespace orvo;
using namespace orvo::test;
using namespace std::chrono_literals;

namespace {

class LibraryWindowStateTest : public ::testing::Test {
protected:
    LibraryWindowStateTest()
    {
        // The first project is the one selected at the start, which the rename test relies on. The
        // second is a holding project, for which the rename sheet must stay closed.
        store = folders.makeStore(ORVOLibrary{{
            project(QStringLiteral("p1"), QStringLiteral("Harbour"), {take(QStringLiteral("t1"))}),
            project(QStringLiteral("unassigned-dev"), QStringLiteral("Unassigned")),
        }});
    }

    // Declared before the store made from it, so it is destroyed after that store.
    LibraryFolders folders;
    std::unique_ptr<AppStore> store;
    LibraryWindowState state;
};

} // namespace

TEST_F(LibraryWindowStateTest, NewProjectSheetKeepsTheNameOnCancelAndEmptiesItOnCreate)
{
    QSignalSpy sheets(&state, &LibraryWindowState::sheetsChanged);
    state.openNewProject();
    EXPECT_TRUE(state.showNewProject());
    state.setNewProjectName(QStringLiteral("Night shoot"));
    state.cancelNewProject();
    EXPECT_FALSE(state.showNewProject());
    EXPECT_EQ(state.newProjectName(), QStringLiteral("Night shoot"));
    // One signal for opening and one for cancelling; setting the name in between adds none.
    EXPECT_EQ(sheets.count(), 2);

    state.openNewProject();
    // No name is set after reopening, so the created project can only get "Night shoot" from the
    // text kept by the cancel.
    state.createProject(*store);
    EXPECT_FALSE(state.showNewProject());
    EXPECT_EQ(state.newProjectName(), QString());
    EXPECT_EQ(store->selectedProject()->name, QStringLiteral("Night shoot"));

    // A blank name is the store's to ignore; the sheet still closes and empties.
    const qsizetype before = store->library().projects.size();
    state.openNewProject();
    state.setNewProjectName(QStringLiteral("   "));
    state.createProject(*store);
    EXPECT_FALSE(state.showNewProject());
    EXPECT_EQ(state.newProjectName(), QString());
    EXPECT_EQ(store->library().projects.size(), before);
    EXPECT_EQ(store->errorMessage(), std::nullopt);
}

TEST_F(LibraryWindowStateTest, RenameSheetStartsFromTheCurrentName)
{
    state.openRenameProject(*store);
    EXPECT_TRUE(state.showRenameProject());
    EXPECT_EQ(state.renameProjectName(), QStringLiteral("Harbour"));
    state.setRenameProjectName(QStringLiteral("Harbour, day 2"));
    state.cancelRenameProject();
    EXPECT_EQ(store->selectedProject()->name, QStringLiteral("Harbour"));

    state.openRenameProject(*store);
    EXPECT_EQ(state.renameProjectName(), QStringLiteral("Harbour"));
    state.setRenameProjectName(QStringLiteral("Harbour, day 2"));
    state.renameProject(*store);
    EXPECT_FALSE(state.showRenameProject());
    EXPECT_EQ(store->selectedProject()->name, QStringLiteral("Harbour, day 2"));
    EXPECT_EQ(store->selectedProject()->id, QStringLiteral("p1"));

    // Not for a holding project, nor with nothing selected.
    for (const std::optional<QString>& id :
        {std::optional(QStringLiteral("unassigned-dev")), std::optional<QString>()}) {
        store->setSelectedProjectID(id);
        state.openRenameProject(*store);
        EXPECT_FALSE(state.showRenameProject());
    }
}

TEST_F(LibraryWindowStateTest, ChoosingADeviceStartsCodeAndConfirmationAfresh)
{
    state.selectDevice(QStringLiteral("dev-a"));
    // The 3 is the cursor position in the raw text. Dropping the "a" leaves two digits before the
    // cursor, so it moves to 2 and stays between "2" and "3".
    EXPECT_EQ(state.editPairingCode(QStringLiteral("12a34"), 3), 2);
    EXPECT_EQ(state.pairingCode(), QStringLiteral("1234"));
    state.setFingerprintConfirmed(true);
    // The same device again, then another one: both reset.
    for (const QString& id : {QStringLiteral("dev-a"), QStringLiteral("dev-b")}) {
        state.editPairingCode(QStringLiteral("123456"), 6);
        state.setFingerprintConfirmed(true);
        state.selectDevice(id);
        EXPECT_EQ(state.pairingDeviceID(), id);
        EXPECT_EQ(state.pairingCode(), QString());
        EXPECT_FALSE(state.fingerprintConfirmed());
    }
    // The fields survive closing and reopening the sheet.
    state.editPairingCode(QStringLiteral("98"), 2);
    state.openCatalog();
    state.dismissCatalog();
    state.openCatalog();
    EXPECT_EQ(state.pairingCode(), QStringLiteral("98"));
    EXPECT_EQ(state.pairingDeviceID(), QStringLiteral("dev-b"));
}

class PairingStateTest : public LibraryWindowStateTest {
protected:
    // The base constructor has already built a store with projects; this one replaces it with an
    // empty library, so projects found after pairing must have come from the phone.
    PairingStateTest()
    {
        phonesim::PhoneSimulatorConfig config;
        config.address = QStringLiteral("127.0.0.61");
        config.serviceName = QStringLiteral("Phone A");
        config.deviceName = QStringLiteral("Phone A");
        phone = std::make_unique<phonesim::PhoneSimulator>(config);
        phone->addClip(phonesim::SimulatedClip::generated(QStringLiteral("A001.mov"), 4096, 7));
        AppStoreServices services = LibraryFolders::pinnedServices();
        services.transferConfig.requestTimeout = 10s;
        services.transferConfig.connectTimeout = 5s;
        store = folders.makeStore({}, std::move(services));
        device = phone->discoveredDevice();
        state.openCatalog();
        state.selectDevice(device.id());
        // Has to follow selectDevice, which resets the confirmation.
        state.setFingerprintConfirmed(true);
    }

    std::unique_ptr<phonesim::PhoneSimulator> phone;
    DiscoveredDevice device;
};

TEST_F(PairingStateTest, RightCodeMergesTheCatalogAndClosesTheSheet)
{
    state.editPairingCode(QStringLiteral("123456"), 6);
    EXPECT_TRUE(await(state.pair(*store, device)));
    EXPECT_FALSE(state.showCatalog());
    EXPECT_EQ(state.pairingCode(), QString());
    EXPECT_FALSE(state.fingerprintConfirmed());
    // Success clears the code and the confirmation but keeps the chosen device.
    EXPECT_EQ(state.pairingDeviceID(), device.id());
    EXPECT_EQ(store->transferSessions().size(), 1);
    EXPECT_FALSE(store->library().projects.isEmpty());
}

TEST_F(PairingStateTest, WrongCodeLeavesSheetAndFieldsAsTheyWere)
{
    state.editPairingCode(QStringLiteral("654321"), 6);
    EXPECT_FALSE(await(state.pair(*store, device)));
    EXPECT_TRUE(state.showCatalog());
    // After a failure the typed code stays, so it can be corrected without entering everything
    // again.
    EXPECT_EQ(state.pairingCode(), QStringLiteral("654321"));
    EXPECT_TRUE(state.fingerprintConfirmed());
    EXPECT_EQ(state.pairingDeviceID(), device.id());
    ASSERT_TRUE(store->errorMessage());
    EXPECT_TRUE(store->errorMessage()->startsWith(QStringLiteral("Secure camera connection failed: ")));
    EXPECT_TRUE(store->transferSessions().isEmpty());
}

TEST_F(PairingStateTest, AWindowClosedDuringPairingIsLeftAlone)
{
    // Holding the pairing reply keeps the coroutine suspended long enough to destroy the window
    // state under it.
    phone->setReplyFault(phonesim::Route::pairing, phonesim::ReplyFault{.hold = true});
    auto window = std::make_unique<LibraryWindowState>();
    window->openCatalog();
    window->selectDevice(device.id());
    window->setFingerprintConfirmed(true);
    window->editPairingCode(QStringLiteral("123456"), 6);
    bool finished = false;
    bool result = false;
    // The lambda captures by reference and its coroutine reads those captures after resuming, so
    // the closure and the locals must outlive the task. The window pointer is read only before the
    // suspension.
    auto run = [&]() -> QCoro::Task<> {
        QCoro::Task<bool> pairing = window->pair(*store, device);
        result = co_await pairing;
        finished = true;
    };
    QCoro::Task<> running = run();
    ASSERT_TRUE(phone->waitForHeld(1, 10s));
    window.reset();
    phone->releaseHeld();
    ASSERT_TRUE(waitUntil([&] { return finished; }, 10s));
    // The pairing still completes and the store gains its session, although the state that started
    // it is gone.
    EXPECT_TRUE(result);
    EXPECT_EQ(store->transferSessions().size(), 1);
}
