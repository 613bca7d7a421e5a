#include "AppTestSupport.h"

#include "app/TakeSelectionFollower.h"
#include "support/Printing.h"

#include <gtest/gtest.h>

using namespace orvo;
using namespace orvo::test;

namespace {

class TakeSelectionFollowerTest : public ::testing::Test {
protected:
    TakeSelectionFollowerTest()
    {
        store = folders.makeStore(ORVOLibrary{{
            project(QStringLiteral("p1"), QStringLiteral("Harbour"),
                {take(QStringLiteral("take-001")), take(QStringLiteral("take-002"))}),
            project(QStringLiteral("p2"), QStringLiteral("Market"),
                {take(QStringLiteral("take-000")), take(QStringLiteral("take-002"))}),
            project(QStringLiteral("p3"), QStringLiteral("Empty")),
        }});
        follower = std::make_unique<TakeSelectionFollower>(*store);
    }

    LibraryFolders folders;
    std::unique_ptr<AppStore> store;
    std::unique_ptr<TakeSelectionFollower> follower;
};

} // namespace

TEST_F(TakeSelectionFollowerTest, StartsFromWhatTheStoreHolds)
{
    // Made while the store holds its start-up choice, it changes nothing.
    EXPECT_EQ(store->selectedProjectID(), QStringLiteral("p1"));
    EXPECT_EQ(store->selectedTakeID(), QStringLiteral("take-001"));
    store->setSelectedTakeID(QStringLiteral("take-002"));
    TakeSelectionFollower another(*store);
    EXPECT_EQ(store->selectedTakeID(), QStringLiteral("take-002"));
}

TEST_F(TakeSelectionFollowerTest, ChoosingAProjectSelectsItsFirstTakeOrNone)
{
    store->setSelectedTakeID(QStringLiteral("take-002"));
    // Market also has a "take-002", but the user picked Harbour's.
    store->setSelectedProjectID(QStringLiteral("p2"));
    EXPECT_EQ(store->selectedTakeID(), QStringLiteral("take-000"));
    store->setSelectedProjectID(QStringLiteral("p3"));
    EXPECT_EQ(store->selectedTakeID(), std::nullopt);
    store->setSelectedProjectID(QStringLiteral("p1"));
    EXPECT_EQ(store->selectedTakeID(), QStringLiteral("take-001"));
    store->setSelectedProjectID(std::nullopt);
    EXPECT_EQ(store->selectedTakeID(), std::nullopt);
    // A project id that names nothing selects no take either.
    store->setSelectedProjectID(QStringLiteral("p1"));
    store->setSelectedProjectID(QStringLiteral("gone"));
    EXPECT_EQ(store->selectedTakeID(), std::nullopt);
}

TEST_F(TakeSelectionFollowerTest, ChoosingTheSelectedProjectAgainKeepsTheTake)
{
    store->setSelectedTakeID(QStringLiteral("take-002"));
    store->setSelectedProjectID(QStringLiteral("p1"));
    EXPECT_EQ(store->selectedTakeID(), QStringLiteral("take-002"));
    // A library change (a rename re-sorting the projects) is no project change.
    store->renameSelectedProject(QStringLiteral("Zulu harbour"));
    EXPECT_EQ(store->selectedTakeID(), QStringLiteral("take-002"));
}

TEST(TakeSelectionFollower, RoundTripThroughAProjectWhoseFirstTakeHasTheSameID)
{
    LibraryFolders folders;
    auto store = folders.makeStore(ORVOLibrary{{
        project(
            QStringLiteral("p1"), QStringLiteral("Harbour"), {take(QStringLiteral("a")), take(QStringLiteral("b"))}),
        project(QStringLiteral("p2"), QStringLiteral("Market"), {take(QStringLiteral("b"))}),
    }});
    TakeSelectionFollower follower(*store);
    store->setSelectedTakeID(QStringLiteral("b"));
    // Market's first take has the id of the selected Harbour take: writing it
    // announces nothing, yet the choice now belongs to Market.
    store->setSelectedProjectID(QStringLiteral("p2"));
    EXPECT_EQ(store->selectedTakeID(), QStringLiteral("b"));
    store->setSelectedProjectID(QStringLiteral("p1"));
    EXPECT_EQ(store->selectedTakeID(), QStringLiteral("a"));
}

TEST_F(TakeSelectionFollowerTest, StoreOperationsKeepTheTakeTheyChose)
{
    // The import selects the imported project and take: that take stays,
    // not the project's first one.
    const QString manifest = folders.writeManifest(QStringLiteral("market.json"), QStringLiteral("p2"),
        QStringLiteral("Market"), QStringLiteral("take-002"), {QStringLiteral("cam-a")});
    store->importManifest(manifest);
    ASSERT_EQ(store->errorMessage(), std::nullopt);
    EXPECT_EQ(store->selectedProjectID(), QStringLiteral("p2"));
    EXPECT_EQ(store->selectedTakeID(), QStringLiteral("take-002"));

    // Even when the imported take has the id that was selected before.
    store->setSelectedProjectID(QStringLiteral("p1"));
    store->setSelectedTakeID(QStringLiteral("take-002"));
    store->importManifest(manifest);
    EXPECT_EQ(store->selectedProjectID(), QStringLiteral("p2"));
    EXPECT_EQ(store->selectedTakeID(), QStringLiteral("take-002"));

    // An import into the project already selected is no project change.
    store->setSelectedTakeID(QStringLiteral("take-000"));
    store->importManifest(manifest);
    EXPECT_EQ(store->selectedTakeID(), QStringLiteral("take-002"));

    // A Director take is chosen without a project change.
    EXPECT_TRUE(store->prepareDirectorTake(QStringLiteral("take-100")));
    EXPECT_EQ(store->selectedTakeID(), QStringLiteral("take-100"));

    store->createProject(QStringLiteral("Fresh"));
    EXPECT_EQ(store->selectedProject()->name, QStringLiteral("Fresh"));
    EXPECT_EQ(store->selectedTakeID(), std::nullopt);
}

TEST_F(TakeSelectionFollowerTest, SeveralFollowersAgree)
{
    TakeSelectionFollower second(*store);
    int takeWrites = 0;
    QObject::connect(store.get(), &AppStore::selectedTakeIDChanged, [&] { ++takeWrites; });
    store->setSelectedProjectID(QStringLiteral("p2"));
    EXPECT_EQ(store->selectedTakeID(), QStringLiteral("take-000"));
    EXPECT_EQ(takeWrites, 1);
    const QString manifest = folders.writeManifest(QStringLiteral("harbour.json"), QStringLiteral("p1"),
        QStringLiteral("Harbour"), QStringLiteral("take-002"), {QStringLiteral("cam-a")});
    store->importManifest(manifest);
    EXPECT_EQ(store->selectedTakeID(), QStringLiteral("take-002"));
}
