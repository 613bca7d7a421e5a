/*
 * Runs the whole desktop application inside the test process on a ShellWorld, which supplies its
 * objects and lists the ones made, and checks its windows, menus, settings pane and way of
 * quitting. A test drives the application through launch(), openWindow() and openSettings() or
 * through clicks and key presses, then reads the result back from the store and the widgets.
 * Windows share state through the application's store, so a change made in one is looked for in
 * another. Closing and refreshing may take effect late, which is why reads often follow settle(),
 * flush() or runDeferredDeletes(). The last two tests are a pair: one starts this same program
 * again as a child process and compares the titles that the other prints there.
 */
#include "ShellTestSupport.h"
#include "WindowTestSupport.h"

#include "app/LibraryWindowState.h"
#include "app/widgets/connect/SecureCameraConnectView.h"
#include "app/widgets/library/LibraryWindow.h"
#include "app/widgets/library/ProjectNameSheet.h"
#include "app/widgets/library/ProjectSidebar.h"
#include "app/widgets/library/TakeListView.h"
#include "app/widgets/settings/SettingsView.h"
#include "app/widgets/shell/ApplicationSetup.h"
#include "director/PreviewPolicySetting.h"
#include "director/widgets/DirectorHeader.h"
#include "director/widgets/DirectorInspector.h"
#include "director/widgets/DirectorView.h"
#include "director/widgets/DirectorWindow.h"
#include "director/widgets/SessionInspector.h"
#include "live/LiveCameraDiscovery.h"
#include "live/PreviewStreamSource.h"
#include "store/AppStore.h"
#include "support/EventLoop.h"
#include "support/TestEnvironment.h"
#include "transfer/LANDiscovery.h"
#include "ui/TextLabel.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QEvent>
#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QProcess>
#include <QPushButton>
#include <QStandardPaths>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>

using namespace orvo;
using namespace orvo::test;
using namespace std::chrono_literals;

namespace {

// Project and take ids differ throughout, so a single id tells which row is selected. Harbour
// comes first with h-1 as its first take, which is the selection expected after loading; choosing
// Market has to move the take to m-1.
ORVOLibrary twoProjects()
{
    return ORVOLibrary{{
        project(QStringLiteral("p-harbour"), QStringLiteral("Harbour"),
            {take(QStringLiteral("h-1"), {clip(QStringLiteral("c1"), QStringLiteral("cam-a"))}),
                take(QStringLiteral("h-2"))}),
        project(QStringLiteral("p-market"), QStringLiteral("Market"), {take(QStringLiteral("m-1"))}),
    }};
}

// The rows come in the order selectedItems() gives them, so callers compare against one row or
// look at the count.
QStringList selectedRows(const QListWidget& list)
{
    QStringList rows;
    for (const QListWidgetItem* item : list.selectedItems())
        rows.append(item->text());
    return rows;
}

// The click goes to the viewport because an item view takes its mouse events there, and
// visualItemRect() is in viewport coordinates. A name found twice or not at all fails before the
// click; that ASSERT leaves only this helper, not the calling test.
void clickRow(QListWidget& list, const QString& text)
{
    const QList<QListWidgetItem*> items = list.findItems(text, Qt::MatchExactly);
    ASSERT_EQ(items.size(), 1) << text.toStdString();
    QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, list.visualItemRect(items.first()).center());
    settle();
}

// Flattens the menu bars into one list: a menu gives its text, a separator "-", and a command its
// text, a space and its shortcut in Qt's portable form, as in "Quit Ctrl+Q". A command without a
// shortcut would end in the space. Each entry of a bar must carry a menu, since its actions are
// read directly.
QStringList menuTexts(QWidget& window)
{
    QStringList texts;
    const QList<QMenuBar*> bars = window.findChildren<QMenuBar*>();
    for (const QMenuBar* bar : bars)
        for (const QAction* menu : bar->actions()) {
            texts << menu->text();
            for (const QAction* action : menu->menu()->actions())
                texts << (action->isSeparator() ? QStringLiteral("-")
                                                : action->text() + QLatin1Char(' ') + action->shortcut().toString());
        }
    return texts;
}

// Looks through all descendants by object name, so the wording of the command can change without
// touching the callers.
QAction* menuAction(QWidget& window, const QString& objectName)
{
    QAction* action = window.findChild<QAction*>(objectName);
    EXPECT_NE(action, nullptr) << objectName.toStdString();
    return action;
}

// Runs the event loop until something ends it; false when nothing did
// within the watchdog's time.
bool runUntilQuit(std::chrono::milliseconds watchdogTime)
{
    // The watchdog lives on the stack and stops when this function returns, so a late timeout
    // cannot end the event loop of a later test.
    QTimer watchdog;
    watchdog.setSingleShot(true);
    bool timedOut = false;
    // An ordinary quit ends exec() with status 0 and leaves the flag false, giving true. A timeout
    // sets the flag and exits with 1, giving false, so a hung quit becomes a failed expectation
    // instead of a test that blocks.
    QObject::connect(&watchdog, &QTimer::timeout, [&timedOut] {
        timedOut = true;
        QCoreApplication::exit(1);
    });
    watchdog.start(watchdogTime);
    const int status = QApplication::exec();
    // Closing the last window also queued Qt's own quit; it must not end
    // the event loops of later tests.
    QCoreApplication::removePostedEvents(qApp, QEvent::Quit);
    return status == 0 && !timedOut;
}

// Callers compare the whole list, so the order of the labels among the pane's children counts as
// well as their wording.
QStringList paneTexts(const SettingsView& pane)
{
    QStringList texts;
    for (const ui::TextLabel* label : pane.findChildren<ui::TextLabel*>())
        texts.append(label->text());
    return texts;
}

// world.made is compared as a whole list: an object made twice, made too early or made in another
// order fails just as a missing one does.
TEST(DesktopApp, LaunchOpensOneDirectorWindowAfterMakingTheSharedObjectsOnceInOrder)
{
    ShellWorld world(twoProjects());
    auto app = world.makeApp();
    // Making the application makes none of its objects.
    EXPECT_EQ(world.made, QStringList());
    // Top-level widgets that were visible before the launch are taken out again below. What
    // remains is compared with the returned window, so a stray window that app->windows() does not
    // list would show up too.
    const QList<QWidget*> before = visibleTopLevels();

    QWidget* window = app->launch();
    auto* director = qobject_cast<DirectorWindow*>(window);
    ASSERT_NE(director, nullptr);
    EXPECT_EQ(world.made,
        QStringList({QStringLiteral("store"), QStringLiteral("catalogDiscovery"), QStringLiteral("liveDiscovery"),
            QStringLiteral("previewStore")}));
    EXPECT_EQ(app->windows(), QList<QWidget*>{window});
    QList<QWidget*> opened = visibleTopLevels();
    for (QWidget* old : before)
        opened.removeAll(old);
    EXPECT_EQ(opened, QList<QWidget*>{window});
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Orvo Director"));
    EXPECT_EQ(window->size(), QSize(1320, 820));
    // With this attribute Qt deletes the window after it closes, which the tests that close
    // windows count on.
    EXPECT_TRUE(window->testAttribute(Qt::WA_DeleteOnClose));
    EXPECT_EQ(app->settingsPane(), nullptr);

    // The window runs on the shared objects and has started its previews;
    // the store selected the first project and its first take as it loaded.
    DirectorWindowState& state = director->state();
    // Addresses are compared, not contents: an equal copy of the store would fail, because a
    // change made there would not reach the other windows.
    EXPECT_EQ(&state.store(), &app->store());
    EXPECT_EQ(&state.catalogDiscovery(), &app->catalogDiscovery());
    EXPECT_EQ(&state.liveDiscovery(), &app->liveDiscovery());
    EXPECT_TRUE(state.isShown());
    EXPECT_EQ(app->store().selectedProjectID(), QStringLiteral("p-harbour"));
    EXPECT_EQ(app->store().selectedTakeID(), QStringLiteral("h-1"));
    EXPECT_TRUE(world.dnsSd.first()->runningBrowseCount() > 0) << "browsing starts with the discovery";
    EXPECT_TRUE(app->liveDiscovery().isListening());
}

TEST(DesktopApp, WindowsOfEitherSceneOpenedByIdentifierShareTheObjectsMadeOnce)
{
    ShellWorld world(twoProjects());
    auto app = world.makeApp();
    auto* first = qobject_cast<DirectorWindow*>(app->launch());
    ASSERT_NE(first, nullptr);

    // The Director's Library button and the library's Director command open
    // windows of the other scene.
    QTest::mouseClick(first->view().header()->libraryButton(), Qt::LeftButton);
    ASSERT_EQ(windowsOf<LibraryWindow>(*app).size(), 1);
    LibraryWindow* library = windowsOf<LibraryWindow>(*app).first();
    EXPECT_EQ(library->windowTitle(), QStringLiteral("Orvo Library"));
    EXPECT_EQ(library->size(), QSize(1180, 760));
    EXPECT_TRUE(library->isVisible());
    library->directorAction()->trigger();
    ASSERT_EQ(windowsOf<DirectorWindow>(*app).size(), 2);

    EXPECT_NE(app->openWindow(QStringLiteral("library")), nullptr);
    EXPECT_NE(app->openWindow(QStringLiteral("director")), nullptr);
    // No other identifier opens anything.
    EXPECT_EQ(app->openWindow(QStringLiteral("settings")), nullptr);
    // Case counts in an identifier: "library" opened a window above, "Library" gives null.
    EXPECT_EQ(app->openWindow(QStringLiteral("Library")), nullptr);
    // The launch, the Library button, the Director command and the two accepted identifiers make
    // five windows; the two refused ones add none.
    EXPECT_EQ(app->windows().size(), 5);

    // Closing a window deletes it; the objects stay for the next one.
    QPointer<DirectorWindow> closedDirector = first;
    // QPointer turns null when its object is destroyed, which is how the deletion is seen. The
    // plain pointers first and library dangle once the deferred deletes have run and must not be
    // used after that.
    QPointer<LibraryWindow> closedLibrary = library;
    first->close();
    library->close();
    // close() only posts the deletion; without this step both windows would still exist when the
    // pointers are checked.
    runDeferredDeletes();
    EXPECT_TRUE(closedDirector.isNull());
    EXPECT_TRUE(closedLibrary.isNull());
    // Three Directors and two libraries, less one of each, leave three windows. The Director
    // opened next brings the living Directors back to three but is the fourth ever made, hence
    // four preview stores made and three in use below.
    EXPECT_EQ(app->windows().size(), 3);
    ASSERT_NE(app->openWindow(QStringLiteral("director")), nullptr);

    EXPECT_EQ(world.made.count(QStringLiteral("store")), 1);
    EXPECT_EQ(world.made.count(QStringLiteral("catalogDiscovery")), 1);
    EXPECT_EQ(world.made.count(QStringLiteral("liveDiscovery")), 1);
    // One preview store per Director window ever opened, never shared.
    EXPECT_EQ(world.made.count(QStringLiteral("previewStore")), 4);
    const QList<DirectorWindow*> directors = windowsOf<DirectorWindow>(*app);
    ASSERT_EQ(directors.size(), 3);
    // Equal addresses fall together in a set, so a size of three shows that no two living
    // Directors share a preview store.
    QSet<const PreviewStreamSource*> previewStores;
    for (DirectorWindow* window : directors) {
        EXPECT_EQ(&window->state().store(), &app->store());
        EXPECT_EQ(&window->state().catalogDiscovery(), &app->catalogDiscovery());
        EXPECT_EQ(&window->state().liveDiscovery(), &app->liveDiscovery());
        EXPECT_EQ(&window->state().previewPolicy(), &app->previewPolicy());
        previewStores.insert(&window->state().previews());
    }
    EXPECT_EQ(previewStores.size(), 3);
}

TEST(DesktopApp, ASelectionMadeInOneWindowShowsInEveryOther)
{
    ShellWorld world(twoProjects());
    auto app = world.makeApp();
    auto* director = qobject_cast<DirectorWindow*>(app->launch());
    auto* one = qobject_cast<LibraryWindow*>(app->openWindow(QStringLiteral("library")));
    auto* two = qobject_cast<LibraryWindow*>(app->openWindow(QStringLiteral("library")));
    ASSERT_TRUE(director && one && two);
    settle();

    clickRow(*one->sidebar()->projectList(), QStringLiteral("Market"));
    // The store was changed through window one; the other two windows are brought up to date here
    // before their widgets are read.
    two->flush();
    director->view().refresh();
    EXPECT_EQ(selectedRows(*two->sidebar()->projectList()), QStringList{QStringLiteral("Market")});
    EXPECT_EQ(two->takeList()->headerTitle(), QStringLiteral("Market"));
    // The take list of every window moved the take selection along.
    EXPECT_EQ(app->store().selectedTakeID(), QStringLiteral("m-1"));
    QComboBox* picker = director->view().inspector()->sessionInspector()->projectPicker();
    EXPECT_EQ(picker->currentData().toString(), QStringLiteral("p-market"));

    // And back from the Director's project picker.
    const int harbour = picker->findData(QStringLiteral("p-harbour"));
    // findData() gives -1 when no entry carries the id, and setting that index would clear the
    // picker instead of choosing a project.
    ASSERT_GE(harbour, 0);
    picker->setCurrentIndex(harbour);
    // Qt emits activated() for a choice made by the user, not for setCurrentIndex(), so the signal
    // is sent by hand to stand for the pick.
    emit picker->activated(harbour);
    one->flush();
    two->flush();
    for (LibraryWindow* window : {one, two}) {
        EXPECT_EQ(selectedRows(*window->sidebar()->projectList()), QStringList{QStringLiteral("Harbour")});
        EXPECT_EQ(selectedRows(*window->takeList()->takeList()).size(), 1);
    }
    EXPECT_EQ(app->store().selectedTakeID(), QStringLiteral("h-1"));
    // Each library window keeps its own search.
    QTest::keyClicks(one->sidebar()->searchField(), QStringLiteral("mar"));
    EXPECT_EQ(two->sidebar()->searchField()->text(), QString());
}

TEST(DesktopApp, EveryWindowCarriesOnlyTheSettingsAndQuitCommandsAndThereIsOnePane)
{
    ShellWorld world(twoProjects());
    auto app = world.makeApp();
    QWidget* director = app->launch();
    QWidget* library = app->openWindow(QStringLiteral("library"));
    // The lists must match exactly, so a further menu or command in either window fails. The first
    // entry is the menu itself and therefore has no shortcut.
    const QStringList expected{
        QStringLiteral("Orvo"), QStringLiteral("Settings… Ctrl+,"), QStringLiteral("-"), QStringLiteral("Quit Ctrl+Q")};
    EXPECT_EQ(menuTexts(*director), expected);
    EXPECT_EQ(menuTexts(*library), expected);

    // Kept to show later that opening the pane from either window leaves the selection alone.
    const std::optional<QString> selected = app->store().selectedProjectID();
    // Qt matches a window's shortcuts only while that window is active; without this the key press
    // would not reach the command.
    QApplication::setActiveWindow(director);
    QTest::keyClick(director, Qt::Key_Comma, Qt::ControlModifier);
    SettingsView* pane = app->settingsPane();
    ASSERT_NE(pane, nullptr) << "Ctrl+, shows the settings pane";
    EXPECT_TRUE(pane->isVisible());
    EXPECT_TRUE(pane->isWindow());
    EXPECT_EQ(pane->width(), 520);
    EXPECT_GT(pane->height(), 100);

    // From the other window the same pane comes forward; nothing else moves.
    menuAction(*library, QStringLiteral("settingsAction"))->trigger();
    EXPECT_EQ(app->settingsPane(), pane);
    // The pane is not counted among the application's windows, so the list still holds just these
    // two.
    EXPECT_EQ(app->windows(), (QList<QWidget*>{director, library}));
    EXPECT_EQ(app->store().selectedProjectID(), selected);
    EXPECT_TRUE(director->isVisible());
    EXPECT_TRUE(library->isVisible());

    // Closed, it goes; the next command makes it again.
    pane->close();
    // The closed pane has to be really gone before settingsPane() is read. The new pane below is
    // only checked for being there: its address proves nothing, since memory may be used again.
    runDeferredDeletes();
    EXPECT_EQ(app->settingsPane(), nullptr);
    menuAction(*director, QStringLiteral("settingsAction"))->trigger();
    EXPECT_NE(app->settingsPane(), nullptr);
}

TEST(DesktopApp, SettingsPaneNamesTheFoldersTheDefaultStoreUses)
{
    ShellWorld world;
    world.defaultFolders = true;
    auto app = world.makeApp();
    app->launch();
    AppStore& store = app->store();
    // The store really keeps its library where the pane says.
    store.createProject(QStringLiteral("Proof"));
    EXPECT_TRUE(QFile::exists(store.supportDirectory() + QStringLiteral("/library.json")));
    const QString home = QDir::homePath();
    // The slash matters: "/home/ab/x" starts with "/home/a" but does not lie in it. The home
    // folder is cut off by length below, which is right only for a path inside it.
    ASSERT_TRUE(store.supportDirectory().startsWith(home + QLatin1Char('/')));
    ASSERT_TRUE(store.recordingsDirectory().startsWith(home + QLatin1Char('/')));

    const SettingsView* pane = app->openSettings();
    ASSERT_NE(pane, nullptr);
    // Cutting off the home folder leaves the slash in place: "/home/a/Videos/Orvo" becomes
    // "/Videos/Orvo", and "~" in front gives "~/Videos/Orvo".
    EXPECT_EQ(paneTexts(*pane),
        QStringList({QStringLiteral("Storage"),
            QStringLiteral("Verified recordings: ~") + store.recordingsDirectory().mid(home.size()),
            QStringLiteral("Library: ~") + store.supportDirectory().mid(home.size()), QStringLiteral("Safety"),
            QStringLiteral("Orvo never deletes phone recordings or overwrites an export directory.")}));
    // Written out in full, whereas the rows above are built from the store's own answers and would
    // follow it to a wrong folder.
    EXPECT_EQ(pane->texts().recordingsRow, QStringLiteral("Verified recordings: ~/Videos/Orvo"));
}

TEST(DesktopApp, SettingsPaneReadsTheSameWhetherTheLibraryIsEmptyFullOrUnreadable)
{
    ShellWorld world;
    QStringList first;
    // Three states of the same file: a library without projects, one with two projects, and bytes
    // that are not JSON. Each round has its own application, which is destroyed before the next
    // round writes.
    for (const QByteArray& stored : {ORVOLibrary{}.encode(), twoProjects().encode(), QByteArray("{ not json")}) {
        QFile file(world.folders.storage() + QStringLiteral("/library.json"));
        // The whole file is replaced each round; otherwise the short broken text would leave the
        // end of the longer library behind it.
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(stored);
        // QFile buffers what is written, so the file is closed before the application reads it.
        file.close();
        auto app = world.makeApp();
        app->launch();
        const QStringList texts = paneTexts(*app->openSettings());
        // Folders outside the home folder are shown whole.
        EXPECT_TRUE(texts.contains(QStringLiteral("Library: ") + world.folders.storage()));
        EXPECT_TRUE(texts.contains(QStringLiteral("Verified recordings: ") + world.folders.recordings()));
        // The first round sets the measure, and the two later ones are compared with it.
        if (first.isEmpty())
            first = texts;
        EXPECT_EQ(texts, first);
    }
}

TEST(DesktopApp, QuitClosesEveryWindowAndEndsTheEventLoop)
{
    ShellWorld world(twoProjects());
    auto app = world.makeApp();
    QWidget* director = app->launch();
    app->openWindow(QStringLiteral("library"));
    app->openSettings();
    // Quitting may delete the windows, so they are held by pointers that turn null. The pane is
    // added separately because windows() does not list it.
    QList<QPointer<QWidget>> windows;
    for (QWidget* window : app->windows())
        windows.append(window);
    windows.append(app->settingsPane());

    // The command waits in the event queue until exec() runs, because a quit sent while no event
    // loop is running has no effect.
    QTimer::singleShot(0, director, [director] { menuAction(*director, QStringLiteral("quitAction"))->trigger(); });
    EXPECT_TRUE(runUntilQuit(10s));
    for (const QPointer<QWidget>& window : windows)
        EXPECT_TRUE(window.isNull() || !window->isVisible());
    // Destroying the application must take the remaining windows with it at once: no event loop
    // runs between this line and the check.
    app.reset();
    for (const QPointer<QWidget>& window : windows)
        EXPECT_TRUE(window.isNull());
}

TEST(DesktopApp, ProductionStoreUsesTheDefaultFolders)
{
    // The real closures: only the store is made here, the others would
    // browse and listen on the machine's networks.
    const std::unique_ptr<AppStore> store = ORVODesktopAppFactories::production().store();
    // The generic location carries no organisation or application name, so the expected folder
    // does not depend on what the test program calls itself.
    EXPECT_EQ(store->supportDirectory(),
        QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + QStringLiteral("/Orvo"));
    EXPECT_EQ(store->recordingsDirectory(),
        QStandardPaths::writableLocation(QStandardPaths::MoviesLocation) + QStringLiteral("/Orvo"));
}

} // namespace

TEST(DesktopApp, SettingsAndQuitShortcutsWorkFromEveryWindowSheetAndThePane)
{
    // open makes the window on a fresh application and returns the widget that gets the key
    // presses, which for a sheet is the sheet and not the library behind it.
    struct Case {
        const char* name;
        std::function<QWidget*(ORVODesktopApp&)> open;
    };
    const auto library
        = [](ORVODesktopApp& app) { return qobject_cast<LibraryWindow*>(app.openWindow(QStringLiteral("library"))); };
    // Only the Director case calls launch(). The others open their window directly, so the
    // shortcuts must work with no Director window present.
    const Case cases[] = {
        {"Director", [](ORVODesktopApp& app) { return app.launch(); }},
        {"library", library},
        {"settings pane", [](ORVODesktopApp& app) -> QWidget* { return app.openSettings(); }},
        {"connect sheet",
            [library](ORVODesktopApp& app) -> QWidget* {
                LibraryWindow* window = library(app);
                // Asking the state for the sheet comes first, then the event loop runs, and only
                // then is the sheet read from the window.
                window->state().openCatalog();
                settle();
                return window->connectSheet();
            }},
        {"new project sheet",
            [library](ORVODesktopApp& app) -> QWidget* {
                LibraryWindow* window = library(app);
                window->state().openNewProject();
                settle();
                return window->newProjectSheet();
            }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Quitting ends an application, so each case needs a new world and a new application.
        ShellWorld world(twoProjects());
        auto app = world.makeApp();
        QWidget* window = c.open(*app);
        ASSERT_NE(window, nullptr);
        QApplication::setActiveWindow(window);
        QTest::keyClick(window, Qt::Key_Comma, Qt::ControlModifier);
        ASSERT_NE(app->settingsPane(), nullptr);
        EXPECT_TRUE(app->settingsPane()->isVisible());

        // Showing the pane may have made it the active window, so the window under test is made
        // active again before it gets Ctrl+Q.
        QApplication::setActiveWindow(window);
        QTimer::singleShot(0, window, [window] { QTest::keyClick(window, Qt::Key_Q, Qt::ControlModifier); });
        EXPECT_TRUE(runUntilQuit(5s));
        EXPECT_TRUE(visibleTopLevels().isEmpty());
        // Clears away what this case leaves, so that no widget of it is among the visible windows
        // of the next.
        app.reset();
        runDeferredDeletes();
    }
}

// Run in a process of its own on an X display (below): shows one window of
// each kind as the program does and prints the names the window system
// holds for them.
TEST(WindowTitles, ShownOnTheDisplay)
{
    // In an ordinary run of the suite the variable is not set and the test is skipped; only the
    // child process started below gets past this line.
    if (qgetenv("ORVO_WINDOW_TITLES_CHILD") != "1")
        GTEST_SKIP() << "runs inside the window-title test";
    prepareApplication();
    ShellWorld world(twoProjects());
    auto app = world.makeApp();
    // The braces evaluate their entries from left to right, so the windows open and later print in
    // the order that the parent test expects.
    QList<QWidget*> windows{app->launch(), app->openWindow(QStringLiteral("library")), app->openSettings()};
    // The names are asked for only after each window has appeared on the display, since xprop
    // reads them from the X server and not from Qt.
    for (QWidget* window : windows)
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    for (QWidget* window : windows) {
        QByteArray names;
        ASSERT_EQ(runProgram({QStringLiteral("xprop"), QStringLiteral("-id"), QString::number(window->winId()),
                                 QStringLiteral("WM_NAME"), QStringLiteral("_NET_WM_NAME")},
                      &names),
            0);
        // The parent process reads these lines from standard output.
        std::printf("%s", names.constData());
    }
}

TEST(WindowTitles, AreExactlyTheProductsNamesAsTheWindowSystemShowsThem)
{
    if (QStandardPaths::findExecutable(QStringLiteral("xvfb-run")).isEmpty()
        || QStandardPaths::findExecutable(QStringLiteral("xprop")).isEmpty())
        ORVO_SKIP_OR_FAIL("needs xvfb-run and xprop (scripts/install-deps)");
    QProcess child;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // The variable lets the child past its skip, and the xcb platform gives it real X windows even
    // if the parent runs on another platform.
    environment.insert(QStringLiteral("ORVO_WINDOW_TITLES_CHILD"), QStringLiteral("1"));
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    child.setProcessEnvironment(environment);
    child.setProcessChannelMode(QProcess::MergedChannels);
    // With -a xvfb-run picks a free display number, so runs side by side do not collide. The
    // filter keeps the child to the one printing test; without it the child would run the whole
    // suite.
    child.start(QStringLiteral("xvfb-run"),
        {QStringLiteral("-a"), QStringLiteral("-s"), QStringLiteral("-screen 0 1920x1200x24"),
            QCoreApplication::applicationFilePath(), QStringLiteral("--gtest_filter=WindowTitles.ShownOnTheDisplay")});
    ASSERT_TRUE(child.waitForStarted(10000));
    ASSERT_TRUE(child.waitForFinished(120000));
    const QString output = QString::fromUtf8(child.readAll());
    // A failed expectation in the child gives a non-zero exit code. A skipped test would give 0
    // but print no titles, which the comparison at the end catches.
    ASSERT_EQ(child.exitCode(), 0) << output.toStdString();
    QStringList titles;
    // Test framework output is passed over by the prefix check. Of a line such as WM_NAME(STRING)
    // = "Orvo Director", split at the quotes, the fields from 1 to the last but one are kept,
    // leaving Orvo Director; a quote inside a title would survive.
    for (const QString& line : output.split(QLatin1Char('\n')))
        if (line.startsWith(QStringLiteral("_NET_WM_NAME")) || line.startsWith(QStringLiteral("WM_NAME")))
            titles.append(line.section(QLatin1Char('"'), 1, -2));
    // Each window prints two properties, so each title appears twice.
    EXPECT_EQ(titles,
        (QStringList{QStringLiteral("Orvo Director"), QStringLiteral("Orvo Director"), QStringLiteral("Orvo Library"),
            QStringLiteral("Orvo Library"), QStringLiteral("Orvo Settings"), QStringLiteral("Orvo Settings")}))
        << output.toStdString();
}
