/*
 * Checks how AppStore creates and renames projects, prepares takes and sets a reference camera.
 * The tests place a library in the store, call one operation and compare the library, selection,
 * alert and activity log. Whether something was saved is read from disk: a second store on the
 * same folders must load an equal library, and a refused change must leave no library file.
 * Refusals come in two kinds, silent ones and ones that raise an alert together with an error line
 * of the same text.
 */
#include "StoreTestSupport.h"

#include "model/UUIDText.h"

#include <QFileInfo>

#include <gtest/gtest.h>

#include <limits>

using namespace orvo;
using namespace orvo::test;

namespace {

// One message answers an empty id, an overlong id and a project that is unselected, missing or a
// holding project, so the cases in Refusals can share it.
const QString chooseProject
    = QStringLiteral("Choose a regular project and a valid take ID before starting the Director session.");

QStringList projectNames(const AppStore& store)
{
    QStringList names;
    for (const ORVOProject& project : store.library().projects)
        names << project.name;
    return names;
}

QStringList takeIDs(const ORVOProject& project)
{
    QStringList ids;
    for (const ORVOTake& take : project.takes)
        ids << take.id;
    return ids;
}

// A store holding one project without takes, selected.
struct StoreWithProject {
    StoreFolders folders;
    std::unique_ptr<AppStore> store = folders.makeStore();

    explicit StoreWithProject(ORVOProject project)
    {
        // Copied first because the next statement moves the project away, and its id could no
        // longer be relied on after that.
        const QString id = project.id;
        AppStoreTestAccess::setLibrary(*store, ORVOLibrary{.projects = {std::move(project)}});
        store->setSelectedProjectID(id);
    }
};

} // namespace

TEST(CreateProject, TrimsAppendsSelectsSavesAndLogs)
{
    StoreFolders folders;
    auto store = folders.makeStore();
    store->createProject(QStringLiteral("Zulu"));
    // Gives the selection a value to lose; without it the later check for no selected take would
    // pass even if creating a project left the selection alone.
    store->setSelectedTakeID(QStringLiteral("stale"));
    store->createProject(QStringLiteral(" \n Alpha\t "));

    EXPECT_EQ(projectNames(*store), (QStringList{"Zulu", "Alpha"})); // appended, not sorted
    const ORVOProject& created = store->library().projects.last();
    EXPECT_TRUE(isStandardUUIDText(created.id));
    EXPECT_EQ(created.id, created.id.toLower());
    EXPECT_EQ(created.revision, 1);
    EXPECT_TRUE(created.takes.isEmpty());
    EXPECT_EQ(store->selectedProjectID(), created.id);
    EXPECT_FALSE(store->selectedTakeID());
    EXPECT_EQ(store->activities()[0].message, QStringLiteral("Created project Alpha."));
    // The second store reads the library from disk, so equality shows both that the project was
    // saved and that nothing was lost in the file.
    EXPECT_EQ(folders.makeStore()->library(), store->library());

    const ORVOLibrary before = store->library();
    // Trims to nothing and is ignored. The log stays at the two lines written for Zulu and Alpha.
    store->createProject(QStringLiteral("  \n "));
    EXPECT_EQ(store->library(), before);
    EXPECT_EQ(store->activities().size(), 2);
}

TEST(RenameProject, RaisesTheRevisionAndResorts)
{
    StoreFolders folders;
    auto store = folders.makeStore();
    // "beta" and "Beta" are equal when case is ignored, and p1 has no revision. Renaming p1 to
    // Charlie therefore tests the sort and the counting from an absent revision at once.
    AppStoreTestAccess::setLibrary(*store,
        ORVOLibrary{.projects = {
                        ORVOProject{.id = "p1",
                            .name = "beta",
                            .revision = std::nullopt,
                            .takes = {ORVOTake{.id = "t", .projectNameAtCapture = "beta"}}},
                        ORVOProject{.id = "p2", .name = "Beta", .revision = 4, .takes = {}},
                        ORVOProject{.id = "p3", .name = "delta", .revision = 1, .takes = {}},
                    }});

    store->setSelectedProjectID(QStringLiteral("p1"));
    store->renameSelectedProject(QStringLiteral("  Charlie "));
    EXPECT_EQ(projectNames(*store), (QStringList{"Beta", "Charlie", "delta"}));
    // Points into the list as this rename left it and is read before the renames below reorder
    // that list.
    const ORVOProject* renamed = &store->library().projects[1];
    EXPECT_EQ(renamed->revision, 1); // absent counts as 0
    EXPECT_EQ(renamed->takes[0].projectNameAtCapture, QStringLiteral("beta")); // takes keep what they captured
    EXPECT_EQ(store->selectedProjectID(), QStringLiteral("p1"));
    EXPECT_EQ(store->activities()[0].message, QStringLiteral("Renamed project to Charlie."));
    EXPECT_EQ(folders.makeStore()->library(), store->library());

    store->setSelectedProjectID(QStringLiteral("p2"));
    store->renameSelectedProject(QStringLiteral("alpha"));
    // p2 goes from revision 4 to 5, and its new name "alpha" moves it to the front of the list.
    EXPECT_EQ(store->library().projects[0].revision, 5);
    // Equal keys, ignoring case, keep their previous order.
    store->setSelectedProjectID(QStringLiteral("p3"));
    // p3 stood behind p1, and "CHARLIE" equals "Charlie" without case, so the two keep that order.
    store->renameSelectedProject(QStringLiteral("CHARLIE"));
    EXPECT_EQ(projectNames(*store), (QStringList{"alpha", "Charlie", "CHARLIE"}));
}

// All cases share one store, since none may leave a trace. A change made by one case would also
// show up in the cases after it.
TEST(RenameProject, SilentRefusals)
{
    StoreFolders folders;
    auto store = folders.makeStore();
    AppStoreTestAccess::setLibrary(*store,
        ORVOLibrary{
            .projects = {
                ORVOProject{.id = "p1", .name = "Harbour", .revision = 3, .takes = {}},
                ORVOProject{.id = "unassigned-dev", .name = "Unassigned \u2014 Phone", .revision = 1, .takes = {}},
            }});
    const ORVOLibrary before = store->library();

    struct Case {
        const char* name;
        std::optional<QString> selected;
        QString newName;
    };
    // The last two cases show that the comparison follows the trimming: " Harbour \n" becomes
    // "Harbour", which is already the name, so the revision stays at 3.
    const Case cases[] = {
        {"empty name", "p1", "  "},
        {"no selection", std::nullopt, "Dock"},
        {"holding project", "unassigned-dev", "Dock"},
        {"selected project missing", "gone", "Dock"},
        {"same name", "p1", "Harbour"},
        {"same name with blanks", "p1", " Harbour \n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        store->setSelectedProjectID(c.selected);
        store->renameSelectedProject(c.newName);
        EXPECT_EQ(store->library(), before);
        EXPECT_TRUE(store->activities().isEmpty());
        EXPECT_FALSE(store->errorMessage());
    }
    // Even a save of the unchanged library would have created this file, so its absence shows that
    // the refusals return before saving.
    EXPECT_FALSE(QFileInfo::exists(folders.libraryFile()));
}

// A rename adds one to the revision, which would overflow a signed 64-bit value at its maximum.
// This refusal is not silent: the user gets an alert and a log line, while name and file stay
// untouched.
TEST(RenameProject, RefusesARevisionPastTheLargestValue)
{
    StoreWithProject s(
        ORVOProject{.id = "p1", .name = "Harbour", .revision = std::numeric_limits<qint64>::max(), .takes = {}});
    const ORVOLibrary before = s.store->library();
    s.store->renameSelectedProject(QStringLiteral("Dock"));
    EXPECT_EQ(s.store->library(), before);
    ASSERT_TRUE(s.store->errorMessage());
    EXPECT_EQ(
        *s.store->errorMessage(), QStringLiteral("Project Harbour is at its highest revision and cannot be renamed."));
    EXPECT_EQ(s.store->activities()[0].message, *s.store->errorMessage());
    EXPECT_FALSE(QFileInfo::exists(s.folders.libraryFile()));
}

TEST(PrepareDirectorTake, CreatesSortsSelectsSavesAndLogs)
{
    StoreWithProject s(ORVOProject{.id = "p1", .name = "Harbour", .revision = 2, .takes = {}});
    // The ids arrive out of order and the last one has blanks around it. Sorting without regard to
    // case gives a, B, C, where plain character order would put B and C before a.
    for (const char* id : {"B", "a", " C \n"})
        EXPECT_TRUE(s.store->prepareDirectorTake(QString::fromUtf8(id)));
    const ORVOProject& project = s.store->library().projects[0];
    EXPECT_EQ(takeIDs(project), (QStringList{"a", "B", "C"}));
    EXPECT_EQ(s.store->selectedTakeID(), QStringLiteral("C"));
    EXPECT_EQ(s.store->selectedProjectID(), QStringLiteral("p1"));
    EXPECT_EQ(s.store->activities()[0].message, QStringLiteral("Prepared take C for Harbour revision 2."));

    // A new take copies the project's name and revision, gets its time from the pinned clock and
    // starts at 30 fps without clips or a reference camera.
    const ORVOTake expected{
        .id = "C",
        .projectNameAtCapture = "Harbour",
        .projectRevisionAtCapture = 2,
        .createdAt = "2026-03-14T09:26:53Z",
        .referenceCameraId = std::nullopt,
        .timelineFPS = "30",
        .sourceManifestPath = std::nullopt,
        .clips = {},
    };
    EXPECT_EQ(project.takes[2], expected);
    EXPECT_EQ(s.folders.makeStore()->library(), s.store->library());

    // The same id again selects the existing take without a line or a save.
    const qsizetype lines = s.store->activities().size();
    // Moves the selection off C first; otherwise C would still be selected from before and the
    // next check would prove nothing.
    s.store->setSelectedTakeID(QStringLiteral("a"));
    EXPECT_TRUE(s.store->prepareDirectorTake(QStringLiteral("C")));
    EXPECT_EQ(s.store->selectedTakeID(), QStringLiteral("C"));
    EXPECT_EQ(s.store->activities().size(), lines);

    // After a rename the captured state no longer matches.
    s.store->renameSelectedProject(QStringLiteral("Dock"));
    // The rename raised the project from revision 2 to 3, while take C still holds Harbour and 2.
    // It can no longer be prepared under the same id.
    EXPECT_FALSE(s.store->prepareDirectorTake(QStringLiteral("C")));
    EXPECT_EQ(s.store->errorMessage(), QStringLiteral("Take C is frozen to a different project revision."));
    EXPECT_EQ(s.store->activities()[0].message, *s.store->errorMessage());
    EXPECT_TRUE(s.store->activities()[0].isError);
}

// An absent revision is written as 0 in the log line but stays absent in the take, so no invented
// number reaches the library.
TEST(PrepareDirectorTake, ProjectWithoutRevision)
{
    StoreWithProject s(ORVOProject{.id = "p1", .name = "Harbour", .revision = std::nullopt, .takes = {}});
    EXPECT_TRUE(s.store->prepareDirectorTake(QStringLiteral("t1")));
    EXPECT_EQ(s.store->activities()[0].message, QStringLiteral("Prepared take t1 for Harbour revision 0."));
    EXPECT_FALSE(s.store->library().projects[0].takes[0].projectRevisionAtCapture);
    // A captured revision against a project without one is frozen; a take
    // without captured values never is.
    ORVOLibrary lib = s.store->library();
    // The first take captured revision 1, which the project cannot match. The second captured
    // neither name nor revision, so there is nothing to compare and it is accepted.
    lib.projects[0].takes = {ORVOTake{.id = "frozen", .projectRevisionAtCapture = 1},
        ORVOTake{.id = "imported", .referenceCameraId = "cam-a"}};
    AppStoreTestAccess::setLibrary(*s.store, lib);
    EXPECT_FALSE(s.store->prepareDirectorTake(QStringLiteral("frozen")));
    EXPECT_TRUE(s.store->prepareDirectorTake(QStringLiteral("imported")));
    EXPECT_EQ(s.store->selectedTakeID(), QStringLiteral("imported"));
}

TEST(PrepareDirectorTake, Refusals)
{
    struct Case {
        const char* name;
        QString id;
        std::optional<QString> selected;
        bool accepted;
    };
    // The limit is 96 bytes of UTF-8, not 96 characters. U+00E9 takes two bytes, so 48 of them
    // make exactly 96 and pass, while 49 make 98 and are refused.
    const Case cases[] = {
        {"empty id", "  ", "p1", false},
        {"96 ASCII bytes", QString(96, QLatin1Char('x')), "p1", true},
        {"97 ASCII bytes", QString(97, QLatin1Char('x')), "p1", false},
        {"48 two-byte characters", QString(48, QChar(0x00E9)), "p1", true},
        {"49 two-byte characters", QString(49, QChar(0x00E9)), "p1", false},
        {"no selection", "t", std::nullopt, false},
        {"holding project", "t", "unassigned-dev", false},
        {"missing project", "t", "gone", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case needs its own store, because a refusal leaves an alert and a log line that
        // would upset the count of one in the next case.
        StoreFolders folders;
        auto store = folders.makeStore();
        AppStoreTestAccess::setLibrary(*store,
            ORVOLibrary{
                .projects = {
                    ORVOProject{.id = "p1", .name = "Harbour", .revision = 1, .takes = {}},
                    ORVOProject{.id = "unassigned-dev", .name = "Unassigned \u2014 Phone", .revision = 1, .takes = {}},
                }});
        store->setSelectedProjectID(c.selected);
        const ORVOLibrary before = store->library();
        EXPECT_EQ(store->prepareDirectorTake(c.id), c.accepted);
        if (c.accepted) {
            EXPECT_EQ(store->selectedTakeID(), c.id);
        } else {
            EXPECT_EQ(store->library(), before);
            EXPECT_EQ(store->errorMessage(), chooseProject);
            ASSERT_EQ(store->activities().size(), 1);
            EXPECT_EQ(store->activities()[0].message, chooseProject);
            EXPECT_TRUE(store->activities()[0].isError);
            EXPECT_FALSE(store->selectedTakeID());
        }
    }
}

TEST(SetReferenceCamera, StoresTheIdAndSavesWithoutALine)
{
    StoreWithProject s(ORVOProject{
        .id = "p1", .name = "Harbour", .revision = 1, .takes = {ORVOTake{.id = "t1", .referenceCameraId = "cam-a"}}});
    // Without a selected take the call has no target: the camera stays cam-a and no file is
    // written.
    s.store->setReferenceCamera(QStringLiteral("cam-z")); // no take selected
    EXPECT_EQ(s.store->library().projects[0].takes[0].referenceCameraId, QStringLiteral("cam-a"));
    EXPECT_FALSE(QFileInfo::exists(s.folders.libraryFile()));

    s.store->setSelectedTakeID(QStringLiteral("t1"));
    // The take has no clips at all, yet cam-z is stored. A caller that needs an existing camera
    // has to check that itself.
    s.store->setReferenceCamera(QStringLiteral("cam-z")); // not checked against the clips
    EXPECT_EQ(s.store->library().projects[0].takes[0].referenceCameraId, QStringLiteral("cam-z"));
    EXPECT_TRUE(s.store->activities().isEmpty());
    // The change is on disk although no log line announces it.
    EXPECT_EQ(s.folders.makeStore()->library(), s.store->library());
}
