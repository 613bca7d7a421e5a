/*
 * Drives real library windows with mouse and key events and checks that they and the store stay in
 * step. The selected project and take and the error message live in the store, so every window on
 * it shows them; the search text, the open sheets and the chosen device belong to one window's
 * state. Widgets catch up with a change through the event loop, so tests call settle() or flush()
 * before they read them. The fixture's world answers the file choosers and the director button
 * with preset values and counts the requests, while the last tests check the real file dialogs by
 * themselves.
 */
#include "ShellTestSupport.h"
#include "WindowTestSupport.h"

#include "app/LibraryWindowState.h"
#include "app/widgets/library/ListRowDelegate.h"
#include "app/widgets/library/ProjectNameSheet.h"
#include "app/widgets/library/ProjectSidebar.h"
#include "app/widgets/library/TakeListView.h"
#include "support/EventLoop.h"
#include "support/Printing.h"
#include "ui/SymbolButton.h"

#include <QAction>
#include <QDir>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

using namespace orvo;
using namespace orvo::test;

namespace {

// The names are already in alphabetical order, so a rename can be seen to move a row. Market's id
// shares no text with its name, which lets the search test tell the two apart. In take-001 the
// clip c2 has no recorded path, so that take is incomplete.
ORVOLibrary sampleLibrary()
{
    const QString here = QStringLiteral("/library/recordings/a.mov");
    return ORVOLibrary{{
        project(QStringLiteral("p-harbour"), QStringLiteral("Harbour"),
            {take(QStringLiteral("take-001"), {clip("c1", "cam-a", here), clip("c2", "cam-b")}),
                take(QStringLiteral("take-002"), {clip("c3", "cam-a", here)})}),
        project(QStringLiteral("abc-market"), QStringLiteral("Market")),
        project(QStringLiteral("unassigned-dev-1"), QStringLiteral("Unassigned Phone A"),
            {take(QStringLiteral("take-009"))}),
    }};
}

QStringList rowNames(const QListWidget& list)
{
    QStringList names;
    for (int i = 0; i < list.count(); ++i)
        names.append(list.item(i)->text());
    return names;
}

// Gives the first row with exactly this text, or null. The list owns the item, so look it up again
// after anything that may refill the list.
QListWidgetItem* rowNamed(const QListWidget& list, const QString& name)
{
    for (int i = 0; i < list.count(); ++i)
        if (list.item(i)->text() == name)
            return list.item(i);
    return nullptr;
}

// Returns void because ASSERT_NE needs that. A missing row ends only this helper, not the calling
// test, which goes on with its own checks.
void clickRow(QListWidget& list, QListWidgetItem* item)
{
    ASSERT_NE(item, nullptr);
    // Item rectangles are in viewport coordinates, so the click has to go to the viewport and not
    // to the list itself.
    QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, list.visualItemRect(item).center());
    settle();
}

QStringList selectedNames(const QListWidget& list)
{
    QStringList names;
    for (const QListWidgetItem* item : list.selectedItems())
        names.append(item->text());
    return names;
}

class LibraryWindowTest : public ::testing::Test {
protected:
    LibraryWindowTest() : world(sampleLibrary()) { window = world.makeWindow(); }

    ProjectSidebar& sidebar() { return *window->sidebar(); }
    QListWidget& projects() { return *sidebar().projectList(); }

    // Must stay declared before the window: members are destroyed in reverse order, so the window
    // goes while the store it shows is still there.
    WindowWorld world;
    std::unique_ptr<LibraryWindow> window;
};

} // namespace

TEST_F(LibraryWindowTest, SidebarListsTheLibraryAndWritesTheSelectionOnlyOnAClick)
{
    EXPECT_EQ(sidebar().countLabel()->text(), QStringLiteral("3 projects"));
    EXPECT_EQ(rowNames(projects()),
        (QStringList{QStringLiteral("Harbour"), QStringLiteral("Market"), QStringLiteral("Unassigned Phone A")}));
    EXPECT_EQ(selectedNames(projects()), QStringList{QStringLiteral("Harbour")});
    const QListWidgetItem* holding = rowNamed(projects(), QStringLiteral("Unassigned Phone A"));
    EXPECT_EQ(holding->data(ListRowDelegate::symbolRole).toString(), QStringLiteral("tray"));
    EXPECT_EQ(holding->data(ListRowDelegate::detailRole).toString(), QStringLiteral("1 takes"));

    // Made after the window has opened, so the selection at the start is not counted.
    QSignalSpy writes(world.store.get(), &AppStore::selectedProjectIDChanged);
    // A change from elsewhere (another window, the Director) is shown, never written back.
    world.store->setSelectedProjectID(QStringLiteral("abc-market"));
    settle();
    EXPECT_EQ(selectedNames(projects()), QStringList{QStringLiteral("Market")});
    world.store->renameSelectedProject(QStringLiteral("Alpha market"));
    settle();
    // The new name sorts before "Harbour", so the row moves from second to first. The selection
    // has to follow the project and not the row number.
    EXPECT_EQ(rowNames(projects()).first(), QStringLiteral("Alpha market"));
    EXPECT_EQ(selectedNames(projects()), QStringList{QStringLiteral("Alpha market")});
    // The one change is the call made above. If refilling the list after the rename had written
    // another selection to the store, even for a moment, the count would be higher.
    EXPECT_EQ(writes.count(), 1);

    clickRow(projects(), rowNamed(projects(), QStringLiteral("Harbour")));
    EXPECT_EQ(world.store->selectedProjectID(), QStringLiteral("p-harbour"));
    // Choosing a project by click also selects its first take.
    EXPECT_EQ(world.store->selectedTakeID(), QStringLiteral("take-001"));
    EXPECT_EQ(writes.count(), 2);
}

TEST_F(LibraryWindowTest, SearchFiltersNamesAndNeverClearsTheSelection)
{
    QTest::keyClicks(sidebar().searchField(), QStringLiteral("  MAR"));
    settle();
    // The state keeps the text as typed, spaces included; trimming is left to the filter. Trimming
    // here would remove a space while the user is still typing the next word.
    EXPECT_EQ(window->state().projectSearch(), QStringLiteral("  MAR"));
    EXPECT_EQ(rowNames(projects()), QStringList{QStringLiteral("Market")});
    // Harbour is hidden yet still the selected project; the header counts all.
    EXPECT_EQ(world.store->selectedProjectID(), QStringLiteral("p-harbour"));
    // The list has no selected row because Harbour is filtered out. That must not be taken as the
    // user clearing the selection, or each search would change the project in every window.
    EXPECT_TRUE(selectedNames(projects()).isEmpty());
    EXPECT_EQ(sidebar().countLabel()->text(), QStringLiteral("3 projects"));
    EXPECT_EQ(window->takeList()->headerTitle(), QStringLiteral("Harbour"));

    // Ids are not searched ("abc-market" is Market's id).
    sidebar().searchField()->clear();
    QTest::keyClicks(sidebar().searchField(), QStringLiteral("abc"));
    settle();
    EXPECT_TRUE(rowNames(projects()).isEmpty());

    sidebar().searchField()->clear();
    QTest::keyClicks(sidebar().searchField(), QStringLiteral("   "));
    settle();
    // Spaces alone filter nothing, so all three rows return, and Harbour is highlighted again from
    // the store's selection.
    EXPECT_EQ(rowNames(projects()).size(), 3);
    EXPECT_EQ(selectedNames(projects()), QStringList{QStringLiteral("Harbour")});
    EXPECT_EQ(world.store->selectedProjectID(), QStringLiteral("p-harbour"));
}

TEST_F(LibraryWindowTest, ButtonsFollowTheSelection)
{
    // Gives the enabled states in a fixed order: rename, download, export, import, the window's
    // director action, then the sidebar's new, connect and director buttons. Only the first three
    // depend on the selection. The flush applies pending updates first, so no settle() is needed
    // between a change and its check.
    const auto states = [&] {
        window->flush();
        return QList<bool>{sidebar().renameButton()->isEnabled(), window->downloadTakeAction()->isEnabled(),
            window->exportAction()->isEnabled(), window->importManifestAction()->isEnabled(),
            window->directorAction()->isEnabled(), sidebar().newButton()->isEnabled(),
            sidebar().connectButton()->isEnabled(), sidebar().directorButton()->isEnabled()};
    };
    // Harbour / take-001: one clip pending but no paired phone, so no download.
    EXPECT_EQ(states(), (QList<bool>{true, false, true, true, true, true, true, true}));
    world.store->setSelectedProjectID(QStringLiteral("unassigned-dev-1"));
    // A holding project cannot be renamed, but its take can still be exported.
    EXPECT_EQ(states(), (QList<bool>{false, false, true, true, true, true, true, true}));
    world.store->setSelectedProjectID(QStringLiteral("abc-market"));
    // The other way round: a regular project without takes can be renamed, and there is nothing to
    // export.
    EXPECT_EQ(states(), (QList<bool>{true, false, false, true, true, true, true, true}));
    world.store->setSelectedProjectID(std::nullopt);
    EXPECT_EQ(states(), (QList<bool>{false, false, false, true, true, true, true, true}));

    EXPECT_EQ(window->downloadTakeAction()->toolTip(),
        QStringLiteral("Resume and verify every pending camera recording in this take"));
    EXPECT_EQ(sidebar().connectButton()->toolTip(), QStringLiteral("Connect to a phone media catalog"));

    window->directorAction()->trigger();
    QTest::mouseClick(sidebar().directorButton(), Qt::LeftButton);
    // The toolbar action and the sidebar button each ask for the director once.
    EXPECT_EQ(world.directorOpened, 2);
}

TEST_F(LibraryWindowTest, NewProjectSheetCreatesOnReturnAndKeepsTheNameOnCancel)
{
    QTest::mouseClick(sidebar().newButton(), Qt::LeftButton);
    settle();
    ProjectNameSheet* sheet = window->newProjectSheet();
    ASSERT_NE(sheet, nullptr);
    // Blocks only the window it belongs to, so another library window stays usable.
    EXPECT_EQ(sheet->windowModality(), Qt::WindowModal);
    EXPECT_TRUE(sheet->actionButton()->isDefault());
    EXPECT_EQ(sheet->actionButton()->text(), QStringLiteral("Create"));
    QTest::keyClicks(sheet->nameField(), QStringLiteral("Night shoot"));
    QTest::mouseClick(sheet->cancelButton(), Qt::LeftButton);
    settle();
    // The sheet is gone from here on and the old pointer must not be used; it is fetched again
    // after the next opening.
    EXPECT_EQ(window->newProjectSheet(), nullptr);
    // Cancelling creates nothing; the typed name stays in the window's state for the next opening.
    EXPECT_EQ(world.store->library().projects.size(), 3);

    QTest::mouseClick(sidebar().newButton(), Qt::LeftButton);
    settle();
    sheet = window->newProjectSheet();
    ASSERT_NE(sheet, nullptr);
    EXPECT_EQ(sheet->nameField()->text(), QStringLiteral("Night shoot"));
    // Return works through the default button checked above, without a click on Create.
    QTest::keyClick(sheet->nameField(), Qt::Key_Return);
    settle();
    EXPECT_EQ(window->newProjectSheet(), nullptr);
    EXPECT_EQ(world.store->selectedProject()->name, QStringLiteral("Night shoot"));
    // The new project becomes the selected one, and having no takes it leaves no take selected.
    EXPECT_EQ(world.store->selectedTakeID(), std::nullopt);
    EXPECT_EQ(window->state().newProjectName(), QString());
    // The single row is a placeholder text and not a take, so the row count of this list is not
    // the number of takes.
    EXPECT_EQ(window->takeList()->takeList()->count(), 1);
    EXPECT_EQ(window->takeList()->takeList()->item(0)->text(), QStringLiteral("No takes yet"));

    // Escape is the platform's dismissal: closed, name kept.
    QTest::mouseClick(sidebar().newButton(), Qt::LeftButton);
    settle();
    sheet = window->newProjectSheet();
    ASSERT_NE(sheet, nullptr);
    // Empty because the successful creation cleared the kept name; only a dismissal keeps it.
    EXPECT_EQ(sheet->nameField()->text(), QString());
    QTest::keyClicks(sheet->nameField(), QStringLiteral("Draft"));
    QTest::keyClick(sheet->nameField(), Qt::Key_Escape);
    settle();
    EXPECT_EQ(window->newProjectSheet(), nullptr);
    EXPECT_FALSE(window->state().showNewProject());
    EXPECT_EQ(window->state().newProjectName(), QStringLiteral("Draft"));
}

TEST_F(LibraryWindowTest, RenameSheetStartsFromTheCurrentNameAndRenamesOnReturn)
{
    QTest::mouseClick(sidebar().renameButton(), Qt::LeftButton);
    settle();
    ProjectNameSheet* sheet = window->renameProjectSheet();
    ASSERT_NE(sheet, nullptr);
    EXPECT_TRUE(sheet->actionButton()->isDefault());
    EXPECT_EQ(sheet->nameField()->text(), QStringLiteral("Harbour"));
    // The field opens filled with the current name, so it is selected first for the typing to
    // replace it.
    sheet->nameField()->selectAll();
    QTest::keyClicks(sheet->nameField(), QStringLiteral("Zulu harbour"));
    QTest::keyClick(sheet->nameField(), Qt::Key_Return);
    settle();
    EXPECT_EQ(window->renameProjectSheet(), nullptr);
    EXPECT_EQ(world.store->selectedProject()->name, QStringLiteral("Zulu harbour"));
    // A rename changes only the name. The id stays, and with it the selection.
    EXPECT_EQ(world.store->selectedProjectID(), QStringLiteral("p-harbour"));
    // Sorted by the new name, the project moves from the first row to the last, after "Unassigned
    // Phone A".
    EXPECT_EQ(rowNames(projects()).last(), QStringLiteral("Zulu harbour"));

    // Typed then cancelled: the next opening starts from the stored name again.
    QTest::mouseClick(sidebar().renameButton(), Qt::LeftButton);
    settle();
    sheet = window->renameProjectSheet();
    ASSERT_NE(sheet, nullptr);
    QTest::keyClicks(sheet->nameField(), QStringLiteral(" typed"));
    QTest::mouseClick(sheet->cancelButton(), Qt::LeftButton);
    settle();
    QTest::mouseClick(sidebar().renameButton(), Qt::LeftButton);
    settle();
    ASSERT_NE(window->renameProjectSheet(), nullptr);
    // Unlike the sheet for a new project, this one drops a cancelled edit and reads the name from
    // the store each time it opens.
    EXPECT_EQ(window->renameProjectSheet()->nameField()->text(), QStringLiteral("Zulu harbour"));
}

TEST_F(LibraryWindowTest, AlertShowsPlainTextAboveTheOpenSheetAndEveryDismissalClearsTheError)
{
    world.store->setErrorMessage(QStringLiteral("<b>Manifest</b> import failed: bad"));
    settle();
    QMessageBox* box = window->alertBox();
    ASSERT_NE(box, nullptr);
    EXPECT_TRUE(box->isVisible());
    EXPECT_EQ(box->windowTitle(), QStringLiteral("Orvo"));
    // Messages can carry text from elsewhere, such as file names. As plain text the tags are shown
    // as written; with Qt's automatic format they would be taken as markup.
    EXPECT_EQ(box->textFormat(), Qt::PlainText);
    EXPECT_EQ(box->text(), QStringLiteral("<b>Manifest</b> import failed: bad"));
    EXPECT_EQ(box->parentWidget(), window.get());

    // A new failure while it is shown replaces the text.
    world.store->setErrorMessage(QStringLiteral("Resolve export failed: second"));
    // There is no settle() since the second message: an open alert takes the new text at once, in
    // the same box, and no second box is stacked on it.
    EXPECT_EQ(window->alertBox(), box);
    EXPECT_EQ(box->text(), QStringLiteral("Resolve export failed: second"));
    QTest::mouseClick(box->button(QMessageBox::Ok), Qt::LeftButton);
    settle();
    // Dismissing the alert has to clear the store's message as well. The alert follows that
    // message, so one left behind would still count as a failure to show.
    EXPECT_EQ(world.store->errorMessage(), std::nullopt);
    EXPECT_EQ(window->alertBox(), nullptr);

    // Escape, and closing the alert's window, clear it too.
    for (const bool viaEscape : {true, false}) {
        // Both rounds use the same text. The second alert appears because the message was cleared
        // in between, which makes setting it again a change.
        world.store->setErrorMessage(QStringLiteral("Again"));
        settle();
        ASSERT_NE(window->alertBox(), nullptr);
        if (viaEscape)
            QTest::keyClick(window->alertBox(), Qt::Key_Escape);
        else
            window->alertBox()->close();
        settle();
        EXPECT_EQ(world.store->errorMessage(), std::nullopt) << viaEscape;
        EXPECT_EQ(window->alertBox(), nullptr) << viaEscape;
    }

    // With a sheet open, the alert covers the sheet.
    window->state().openRenameProject(*world.store);
    settle();
    ASSERT_NE(window->renameProjectSheet(), nullptr);
    world.store->setErrorMessage(QStringLiteral("Over the sheet"));
    settle();
    ASSERT_NE(window->alertBox(), nullptr);
    // The sheet is modal to the window, so the alert is made a child of the sheet to stand above
    // it and take input.
    EXPECT_EQ(window->alertBox()->parentWidget(), window->renameProjectSheet());
    QTest::keyClick(window->alertBox(), Qt::Key_Return);
    settle();
    EXPECT_EQ(world.store->errorMessage(), std::nullopt);
    // Return went to the alert alone; the sheet below is still open with its work.
    EXPECT_NE(window->renameProjectSheet(), nullptr);
}

TEST_F(LibraryWindowTest, AFailureReportedBeforeTheWindowOpenedIsShown)
{
    world.store->setErrorMessage(QStringLiteral("Could not load the Orvo library: broken"));
    // Built on the same store but never shown, so it must not put up an alert although a message
    // is waiting.
    LibraryWindow hidden(world.context());
    settle();
    EXPECT_EQ(hidden.alertBox(), nullptr);
    auto late = world.makeWindow();
    // The message was set before this window existed, so no change signal reaches it. It has to
    // look at the store's current message when it opens.
    ASSERT_NE(late->alertBox(), nullptr);
    EXPECT_EQ(late->alertBox()->text(), QStringLiteral("Could not load the Orvo library: broken"));
}

TEST_F(LibraryWindowTest, ASecondWindowSharesTheSelectionButNotSearchSheetsOrAlertDismissal)
{
    // Made from the same world, so both windows work on one store, each with a state of its own.
    auto second = world.makeWindow();
    clickRow(projects(), rowNamed(projects(), QStringLiteral("Market")));
    // Only the first window was clicked; the second learns of the new project through the store.
    second->flush();
    EXPECT_EQ(selectedNames(*second->sidebar()->projectList()), QStringList{QStringLiteral("Market")});

    QTest::keyClicks(sidebar().searchField(), QStringLiteral("harb"));
    settle();
    EXPECT_EQ(rowNames(projects()), QStringList{QStringLiteral("Harbour")});
    EXPECT_EQ(second->sidebar()->searchField()->text(), QString());
    EXPECT_EQ(rowNames(*second->sidebar()->projectList()).size(), 3);

    QTest::mouseClick(sidebar().newButton(), Qt::LeftButton);
    settle();
    EXPECT_NE(window->newProjectSheet(), nullptr);
    EXPECT_EQ(second->newProjectSheet(), nullptr);
    // The device chosen for pairing belongs to the window as well, so the second one still has
    // none.
    window->state().selectDevice(QStringLiteral("dev-a"));
    EXPECT_EQ(second->state().pairingDeviceID(), std::nullopt);
    // Closes the sheet first, so that each window has nothing but its own alert open below.
    QTest::mouseClick(window->newProjectSheet()->cancelButton(), Qt::LeftButton);
    settle();

    // One failure, one alert per window; dismissing one closes the other.
    world.store->setErrorMessage(QStringLiteral("Download failed for A001.mov: gone"));
    settle();
    ASSERT_NE(window->alertBox(), nullptr);
    ASSERT_NE(second->alertBox(), nullptr);
    // Dismissing the second window's alert clears the shared message, and the first window closes
    // its alert because the message is gone.
    QTest::mouseClick(second->alertBox()->button(QMessageBox::Ok), Qt::LeftButton);
    settle();
    EXPECT_EQ(world.store->errorMessage(), std::nullopt);
    EXPECT_EQ(window->alertBox(), nullptr);
    EXPECT_EQ(second->alertBox(), nullptr);
}

TEST_F(LibraryWindowTest, ImportManifestKeepsTheImportedTakeSelected)
{
    // Only written to disk here; it is imported further down, through the window's chooser.
    const QString manifest = world.folders.writeManifest(QStringLiteral("market.json"), QStringLiteral("abc-market"),
        QStringLiteral("Market"), QStringLiteral("take-007"), {QStringLiteral("cam-a"), QStringLiteral("cam-b")});
    // Gives Market an earlier take first. With two takes in the project, the checks below can tell
    // the imported take from the first one, which a plain change of project would select.
    world.store->importManifest(world.folders.writeManifest(QStringLiteral("first.json"), QStringLiteral("abc-market"),
        QStringLiteral("Market"), QStringLiteral("take-001"), {QStringLiteral("cam-a")}));
    // The text after << is evaluated only when the check fails, and then the message has a value,
    // so reading it is valid.
    ASSERT_EQ(world.store->errorMessage(), std::nullopt) << world.store->errorMessage()->toStdString();
    world.store->setSelectedProjectID(QStringLiteral("p-harbour"));
    settle();

    // Cancelled: nothing happens. Chosen: imported at once.
    window->importManifestAction()->trigger();
    // No answer has been set yet, which stands for a cancelled dialog: the chooser was asked, but
    // nothing is imported.
    EXPECT_EQ(world.manifestAsked, 1);
    world.manifestAnswer = manifest;
    // Import stays possible with nothing selected.
    world.store->setSelectedProjectID(std::nullopt);
    settle();
    EXPECT_TRUE(window->importManifestAction()->isEnabled());
    window->importManifestAction()->trigger();
    settle();
    EXPECT_EQ(world.manifestAsked, 2);
    ASSERT_EQ(world.store->errorMessage(), std::nullopt) << world.store->errorMessage()->toStdString();
    EXPECT_EQ(world.store->selectedProjectID(), QStringLiteral("abc-market"));
    // Importing also switches the project, and a switch by itself falls back to the first take,
    // take-001. The import has to end with its own take selected.
    EXPECT_EQ(world.store->selectedTakeID(), QStringLiteral("take-007"));
    EXPECT_EQ(selectedNames(*window->takeList()->takeList()), QStringList{QStringLiteral("take-007")});

    // A path with no file behind it: the failure must reach the user through the alert.
    world.manifestAnswer = world.folders.root() + QStringLiteral("/missing.json");
    window->importManifestAction()->trigger();
    settle();
    ASSERT_NE(window->alertBox(), nullptr);
    EXPECT_TRUE(window->alertBox()->text().startsWith(QStringLiteral("Manifest import failed: ")));
}

TEST_F(LibraryWindowTest, ExportAsksForAFolderAndReportsWhatIsMissing)
{
    window->exportAction()->trigger();
    // The chooser is asked even though the export cannot succeed. With no answer set this counts
    // as cancelled, and a cancelled export is not an error.
    EXPECT_EQ(world.exportFolderAsked, 1);
    settle();
    EXPECT_EQ(world.store->errorMessage(), std::nullopt);

    // Not every clip is on this computer: the store refuses through the alert.
    world.exportFolderAnswer = world.folders.root();
    window->exportAction()->trigger();
    // The export reports its result later and not within trigger(), so the test waits for the
    // message before reading it.
    ASSERT_TRUE(waitUntil([&] { return world.store->errorMessage().has_value(); }));
    EXPECT_TRUE(world.store->errorMessage()->startsWith(QStringLiteral("Resolve export failed: ")));
    settle();
    EXPECT_NE(window->alertBox(), nullptr);
}

TEST(LibraryFileDialogs, ManifestDialogTakesOneJsonFileAndTheExportDialogAFolder)
{
    QWidget parent;
    // The dialog has both a parent and this pointer. The pointer was declared after the parent and
    // is destroyed first, which takes the dialog out of the parent's children, so it is not
    // deleted twice.
    std::unique_ptr<QFileDialog> manifest(makeManifestDialog(&parent, QDir::homePath()));
    EXPECT_EQ(manifest->windowTitle(), QStringLiteral("Import Orvo Source Manifest"));
    EXPECT_EQ(manifest->fileMode(), QFileDialog::ExistingFile);
    EXPECT_EQ(manifest->nameFilters(), QStringList{QStringLiteral("JSON (*.json)")});
    EXPECT_EQ(manifest->windowModality(), Qt::WindowModal);
    std::unique_ptr<QFileDialog> folder(makeExportFolderDialog(&parent, QDir::homePath()));
    EXPECT_EQ(folder->windowTitle(), QStringLiteral("Choose Parent Folder for Resolve Export"));
    EXPECT_EQ(folder->fileMode(), QFileDialog::Directory);
    EXPECT_TRUE(folder->testOption(QFileDialog::ShowDirsOnly));
    EXPECT_FALSE(folder->testOption(QFileDialog::ReadOnly)); // new folders can be made
}

namespace {

// The file dialog a chooser opened over `parent`, answered with `path` (or
// cancelled when empty); returns the folder it opened in.
QString answerDialog(QWidget& parent, const QString& path)
{
    QFileDialog* dialog = nullptr;
    for (QFileDialog* open : parent.findChildren<QFileDialog*>())
        if (open->isVisible())
            dialog = open;
    if (!dialog) {
        // A fatal assertion cannot be used in a function that returns a value, so the failure is
        // recorded and an empty folder goes back to the caller.
        ADD_FAILURE() << "no dialog open";
        return {};
    }
    // Read before the dialog is closed, because it may be deleted by the end of this function.
    const QString folder = dialog->directory().absolutePath();
    // Sends the signal a real choice would send. The chosen file need not exist, so the tests can
    // name one that was never written.
    if (!path.isEmpty())
        emit dialog->fileSelected(path);
    // Closes the dialog after an answer too, as the signal alone leaves it open. Running the
    // deferred deletes then removes it, so the next call does not find an old dialog.
    dialog->reject();
    runDeferredDeletes();
    return folder;
}

} // namespace

TEST(LibraryFileDialogs, ChoosersOpenAtHomeThenInTheFolderLastUsedNeverTheWorkingDirectory)
{
    const QString home = QDir::homePath();
    // If the two were the same folder, the checks below could not tell home from the working
    // directory.
    ASSERT_NE(QDir::currentPath(), home);
    QTemporaryDir elsewhere;
    const QString manifests = elsewhere.path() + QStringLiteral("/manifests");
    const QString exports = elsewhere.path() + QStringLiteral("/exports");
    ASSERT_TRUE(QDir().mkpath(manifests));
    ASSERT_TRUE(QDir().mkpath(exports));
    QWidget parent;
    parent.show();
    // One set of choosers serves the whole test, because the remembered folders are what is being
    // tested. A new set for each step could not show that a folder is carried over.
    const LibraryFileChoosers choosers = LibraryFileChoosers::dialogs();
    QStringList chosen;
    const auto note = [&chosen](const QString& path) { chosen.append(path); };

    struct Step {
        // A reference into the choosers above, so that a step calls that very object and not a
        // copy of it.
        const LibraryFileChoosers::Chooser& chooser;
        QString answer; // empty: cancelled
        QString opensIn;
    };
    // The order matters, since each step starts from what the earlier ones left. The first is
    // cancelled and remembers nothing, so the second opens at home as well. Its answer is a file,
    // so the folder around it is remembered and the third opens there. For the export chooser the
    // answer is itself a folder and is remembered as it is.
    const Step steps[] = {
        {choosers.chooseManifest, QString(), home},
        {choosers.chooseManifest, manifests + QStringLiteral("/take.json"), home},
        {choosers.chooseManifest, QString(), manifests},
        // Each chooser remembers its own folder.
        {choosers.chooseExportFolder, exports, home},
        {choosers.chooseExportFolder, QString(), exports},
        {choosers.chooseManifest, QString(), manifests},
    };
    for (const Step& step : steps) {
        step.chooser(&parent, note);
        EXPECT_EQ(answerDialog(parent, step.answer), QDir(step.opensIn).absolutePath());
    }
    // Six dialogs were opened but only two were answered; a cancelled one must not call back at
    // all.
    EXPECT_EQ(chosen, (QStringList{manifests + QStringLiteral("/take.json"), exports}));

    // A folder that has gone since: home again.
    ASSERT_TRUE(QDir(manifests).removeRecursively());
    // The manifest chooser still remembers the folder that was just removed, so it has to check
    // that the folder exists each time it opens.
    choosers.chooseManifest(&parent, note);
    EXPECT_EQ(answerDialog(parent, QString()), QDir(home).absolutePath());
}

TEST(LibraryFileDialogs, StartFolderIsTheLastOneWhileItExists)
{
    QTemporaryDir existing;
    const QString home = QDir::homePath();
    // An empty last folder means that nothing has been chosen yet.
    EXPECT_EQ(chooserStartFolder(QString(), home), home);
    EXPECT_EQ(chooserStartFolder(existing.path(), home), existing.path());
    EXPECT_EQ(chooserStartFolder(existing.path() + QStringLiteral("/gone"), home), home);
}
