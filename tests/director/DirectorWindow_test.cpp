/*
 * Drives a DirectorWindow, built on the harness's shared state and a fake preview store, with
 * simulated mouse and key events, then checks what its panels show and what reaches the store. The
 * fixture creates the window only in open(), so a test can fill the library or the settings first.
 * Cameras come in through camera(), a running session through startSession(), and frames through
 * the fake preview store. The window gathers changes into a coalesced refresh, so a test calls
 * settle() between a change and the widgets that depend on that refresh. Activity lines are read
 * newest first.
 */
#include "DirectorHarness.h"
#include "SimulatedCamera.h"
#include "director/DirectorActions.h"
#include "director/DirectorHeaderModel.h"
#include "director/widgets/AudioInspector.h"
#include "director/widgets/CameraInspector.h"
#include "director/widgets/CameraScreen.h"
#include "director/widgets/CameraWall.h"
#include "director/widgets/DirectorCameraTile.h"
#include "director/widgets/DirectorColors.h"
#include "director/widgets/DirectorHeader.h"
#include "director/widgets/DirectorInspector.h"
#include "director/widgets/DirectorMonitor.h"
#include "director/widgets/DirectorView.h"
#include "director/widgets/DirectorWindow.h"
#include "director/widgets/EditsInspector.h"
#include "director/widgets/EmptyCameraSlot.h"
#include "director/widgets/PreviewStatusRow.h"
#include "director/widgets/ProductionBar.h"
#include "director/widgets/SessionInspector.h"
#include "director/widgets/StudioPanel.h"
#include "director/widgets/SwitcherPanel.h"
#include "support/EventLoop.h"
#include "support/Printing.h"
#include "ui/LineLimitedLabel.h"
#include "ui/StatusPill.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QJsonObject>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSettings>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <map>

// Lets the tests put a holding project into the library, as a phone's
// catalog would.
namespace orvo {
// It sits in orvo itself and not in the unnamed namespace below, since a struct declared in there
// would be a different type from an orvo::AppStoreTestAccess named elsewhere.
struct AppStoreTestAccess {
    static void setLibrary(AppStore& store, ORVOLibrary library) { store.setLibrary(std::move(library)); }
};
} // namespace orvo

namespace orvo {
namespace {

using test::DirectorHarness;
using test::FakePreviewStore;

// Counts the paint and layout events of the views it watches.
class EventCounter : public QObject {
public:
    // Indexing with [] adds a zero entry for an unknown key, so asking for a view that has not
    // painted gives 0 rather than an error.
    std::map<const QObject*, int> paints;
    // One total for the watched objects together, as the tests only need to know that no layout
    // was requested.
    int layoutRequests = 0;

    // The filter covers this object alone and not its children, so a tile and the screen inside it
    // must be watched separately to tell their paints apart.
    void watch(QObject* object) { object->installEventFilter(this); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Paint)
            ++paints[watched];
        if (event->type() == QEvent::LayoutRequest)
            ++layoutRequests;
        // Returning false passes the event on to its receiver. True would swallow it, and the
        // watched views would stop drawing and laying out.
        return false;
    }
};

// The window and previews are null until open() has run; the harness exists from construction on,
// so tests may prepare it first.
class DirectorWindowTest : public ::testing::Test {
protected:
    // The default lets TEST_F build the fixture without arguments, while a derived fixture can
    // hand its harness another first address.
    explicit DirectorWindowTest(int firstAddress = 10) : harness(firstAddress) { }

    // The raw pointer to the fake is taken before the move because the window receives ownership,
    // so previews may be used only while the window exists. The ASSERT in here ends this helper,
    // not the test that called it.
    void open()
    {
        auto fake = std::make_unique<FakePreviewStore>();
        previews = fake.get();
        window = std::make_unique<DirectorWindow>(harness.shared(), std::move(fake), harness.clock().clock());
        window->show();
        // Keyboard focus and window shortcuts depend on an active window, and several tests press
        // keys right after opening.
        QApplication::setActiveWindow(window.get());
        ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
        settle();
    }

    // Runs the pending coalesced refresh.
    void settle()
    {
        // The second pass picks up work that handlers queued during the first one.
        QApplication::processEvents();
        QApplication::processEvents();
    }

    // This accessor and the four after it dereference the window, so they are valid only after
    // open().
    DirectorView& view() { return window->view(); }
    DirectorWindowState& state() { return window->state(); }
    SwitcherPanel& switcher() { return *view().switcher(); }
    SessionInspector& session() { return *view().inspector()->sessionInspector(); }
    CameraWall& wall() { return *view().cameraWall(); }

    // Adds the camera, sends its message and settles, so an open window already lists it when the
    // call returns. Extra status fields go in through the last argument.
    camerasim::SimulatedCamera& camera(const QString& id, const QString& name, const QJsonObject& status = {})
    {
        camerasim::SimulatedCamera& added = harness.addCamera(id, name, status);
        harness.send(added);
        settle();
        return added;
    }

    // Needs an open window. It takes the operator's way through the Start button, and the order
    // counts: projects and take id come first, then settle() so that the button is enabled when
    // the click arrives. A disabled button would ignore the click and the assertion at the end
    // would fail.
    void startSession(const QString& take = QStringLiteral("take-1"))
    {
        harness.addProjects();
        state().setPlannedTakeID(take);
        settle();
        QTest::mouseClick(session().startButton(), Qt::LeftButton);
        settle();
        ASSERT_TRUE(state().timeline().isRunning());
    }

    // Keeps the store's order, newest entry first, so first() is the line of the latest action.
    QStringList activityLines()
    {
        QStringList lines;
        for (const ActivityEntry& entry : harness.store().activities())
            lines << entry.message;
        return lines;
    }

    // Members are destroyed in reverse order, so the window goes before the harness whose shared
    // state it was given.
    DirectorHarness harness;
    FakePreviewStore* previews = nullptr;
    std::unique_ptr<DirectorWindow> window;
};

// One window is followed from no cameras to six, because the header, the bar, the wall and the
// audio strips must agree on the same live list at each stage.
TEST_F(DirectorWindowTest, WindowFrameHeaderAndBarFollowTheLiveList)
{
    open();
    EXPECT_EQ(window->minimumSize(), QSize(1050, 690));
    EXPECT_EQ(window->windowTitle(), "Orvo Director");
    EXPECT_EQ(view().inspector()->width(), 340);
    EXPECT_EQ(window->palette().color(QPalette::Highlight), director::accentColor());
    EXPECT_EQ(director::accentColor().name(), "#1fc77a");
    EXPECT_EQ(previews->calls.first(), "start 0") << "the previews start when the window shows";

    DirectorHeader& header = *view().header();
    EXPECT_EQ(header.cameraPill()->text(), "0 CAMERAS");
    EXPECT_EQ(header.cameraPill()->color(), ui::Tone::orange());
    EXPECT_EQ(header.planPill()->text(), "IDLE");
    EXPECT_EQ(view().productionBar()->model().networkState, "Waiting for cameras");
    EXPECT_TRUE(wall().showsEmptyState());
    EXPECT_TRUE(view().inspector()->audioInspector()->showsEmptyState()) << "No audio meters";
    EXPECT_TRUE(view().inspector()->editsInspector()->showsEmptyState()) << "No edits yet";

    // A scan changes the scanning flag twice, on and off again, so the first click must bring at
    // least two signals and the second at least four. Waiting for the first pair also keeps the
    // second click from landing in a scan still under way.
    QSignalSpy scans(&harness.live(), &LiveCameraDiscovery::isActiveScanningChanged);
    QTest::mouseClick(wall().scanAgainButton(), Qt::LeftButton);
    EXPECT_TRUE(test::waitUntil([&] { return scans.count() >= 2; })) << "Scan Again runs a scan";
    QTest::mouseClick(header.scanButton(), Qt::LeftButton);
    EXPECT_TRUE(test::waitUntil([&] { return scans.count() >= 4; })) << "so does the header's Scan";
    QTest::mouseClick(header.libraryButton(), Qt::LeftButton);
    EXPECT_EQ(harness.openedWindows(), QStringList{"library"});

    // Sent by hand because camera() has no parameter for the role. No settle is needed here, as
    // the next call settles for both.
    harness.send(harness.addCamera("dir", "Director phone", {}, "Director"));
    camera("b", "bravo");
    settle();
    EXPECT_EQ(header.cameraPill()->text(), "1 CAMERAS") << "the Director-role phone is not counted";
    EXPECT_EQ(header.cameraPill()->color(), ui::Tone::green());
    EXPECT_EQ(view().productionBar()->model().networkState, "Live network active");
    EXPECT_FALSE(wall().showsEmptyState());
    EXPECT_EQ(wall().tile(0)->camera().id, "b");
    EXPECT_EQ(view().inspector()->audioInspector()->strips().size(), 1) << "no strip for the Director phone";
    EXPECT_FALSE(view().inspector()->audioInspector()->showsEmptyState());
    // Slots count from 0 and their labels from 1. Bravo fills slot 0, so slots 1 to 3 are empty
    // and show the numbers 2 to 4.
    for (int slot = 1; slot < CameraWall::slotCount; ++slot)
        EXPECT_EQ(wall().emptySlot(slot)->number(), slot + 1);
    EXPECT_EQ(
        view().multiviewPanel()->subtitle(), QStringLiteral("Up to four cameras \u2022 click a camera for Preview"));

    // The five names arrive out of order and join bravo, which makes six cameras; the Director
    // phone still does not count. The wall fills its four slots by name, so echo and foxtrot are
    // left out.
    for (const char* name : {"echo", "Alpha", "delta", "charlie", "foxtrot"})
        camera(QString::fromLatin1(name).toLower(), QString::fromLatin1(name));
    settle();
    EXPECT_EQ(view().multiviewPanel()->subtitle(), QStringLiteral("Showing 4 of 6 \u2022 click a camera for Preview"));
    QStringList shown;
    for (int slot = 0; slot < CameraWall::slotCount; ++slot)
        shown << wall().tile(slot)->camera().name;
    EXPECT_EQ(shown, (QStringList{"Alpha", "bravo", "charlie", "delta"}));
}

// Start depends on three things: a selected project, a take id that is more than spaces, and no
// running session. The test takes one away at a time and puts it back, so that each check has a
// single cause.
TEST_F(DirectorWindowTest, StartIsDisabledWithoutProjectOrTakeAndOnceRunning)
{
    open();
    harness.addProjects();
    settle();
    QPushButton& start = *session().startButton();
    EXPECT_TRUE(start.isEnabled());
    EXPECT_EQ(start.text(), "Start Director Session");

    harness.store().setSelectedProjectID(std::nullopt);
    settle();
    EXPECT_FALSE(start.isEnabled()) << "Choose… is selected";
    EXPECT_EQ(session().projectPicker()->currentText(), QStringLiteral("Choose\u2026"));
    QComboBox& picker = *session().projectPicker();
    // A QComboBox sends activated() for a user's choice but not for setCurrentIndex(), so the test
    // moves the index and then emits the signal itself. Index 0 is the Choose… entry, which makes
    // 1 the first project.
    picker.setCurrentIndex(1);
    emit picker.activated(1);
    settle();
    EXPECT_TRUE(start.isEnabled());

    QLineEdit& take = *session().takeField();
    // The text is cleared and typed with key events, since setText() would not send the
    // textEdited() signal that a user's typing does.
    take.selectAll();
    QTest::keyClick(&take, Qt::Key_Backspace);
    settle();
    EXPECT_EQ(state().plannedTakeID(), "");
    EXPECT_FALSE(start.isEnabled()) << "no take id";
    QTest::keyClicks(&take, "   ");
    settle();
    EXPECT_FALSE(start.isEnabled()) << "a take id of spaces";
    QTest::keyClicks(&take, "take-9 ");
    settle();
    // The three spaces from before are still in the field, so the state holds them in front of
    // take-9 as well as the space behind it. The raw text is kept, and blankness is judged
    // separately.
    EXPECT_EQ(state().plannedTakeID(), "   take-9 ");
    EXPECT_EQ(view().productionBar()->model().take, "/     take-9 ") << "the bar follows the field at once";
    ASSERT_TRUE(start.isEnabled());

    QTest::mouseClick(&start, Qt::LeftButton);
    settle();
    // The edit log line quotes the take as typed, spaces included, while the store prepares the
    // trimmed id take-9. The store's line comes second because it was logged first.
    EXPECT_EQ(activityLines().mid(0, 2),
        (QStringList{"Started Director edit log    take-9 .", "Prepared take take-9 for Alpha revision 1."}));
    EXPECT_EQ(start.text(), "Session Running");
    EXPECT_FALSE(start.isEnabled());
    EXPECT_EQ(view().header()->planPill()->text(), "READY");
    EXPECT_EQ(view().header()->planPill()->color(), ui::Tone::green());
    EXPECT_TRUE(state().timeline().isRunning());
}

// The store must accept the take before the timeline starts. In the other order a refusal would
// leave a running edit log without a prepared take.
TEST_F(DirectorWindowTest, RefusedStartLeavesTheSessionIdleAndLogsOnlyTheStoresReason)
{
    open();
    harness.addProjects();
    // 97 characters are not blank, so the button stays enabled and it is the store that turns the
    // id down.
    state().setPlannedTakeID(QString(97, QLatin1Char('x')));
    settle();
    QPushButton& start = *session().startButton();
    ASSERT_TRUE(start.isEnabled());
    QTest::mouseClick(&start, Qt::LeftButton);
    settle();
    EXPECT_FALSE(state().timeline().isRunning());
    EXPECT_EQ(state().planState(), DirectorPlanState::idle);
    EXPECT_EQ(start.text(), "Start Director Session");
    EXPECT_TRUE(start.isEnabled()) << "the operator may fix the take and try again";
    const QString reason = "Choose a regular project and a valid take ID before starting the Director session.";
    EXPECT_EQ(harness.store().errorMessage(), reason);
    EXPECT_EQ(activityLines().first(), reason);
    // The lines are joined so that a start message would be found at any place in the log, not
    // just at the top.
    EXPECT_FALSE(activityLines().join("\n").contains("Started Director edit log"));
}

TEST_F(DirectorWindowTest, ProjectPickerOffersRegularProjectsAndWritesOnlyOnAUserChoice)
{
    // The library is filled before open(), so the first check covers what the picker reads when it
    // is built.
    harness.addProjects();
    // This is a copy. The store learns of the holding project only when the changed library is
    // handed back through setLibrary().
    ORVOLibrary library = harness.store().library();
    library.projects.append({.id = "unassigned-phone", .name = QStringLiteral("Unassigned \u2014 Phone")});
    AppStoreTestAccess::setLibrary(harness.store(), library);
    // Creating a project also selects it, which is why the picker opens on Beta.
    harness.store().createProject("Beta");
    open();
    QComboBox& picker = *session().projectPicker();
    QStringList offered;
    for (int i = 0; i < picker.count(); ++i)
        offered << picker.itemText(i);
    EXPECT_EQ(offered, (QStringList{QStringLiteral("Choose\u2026"), "Alpha", "Beta"}));
    EXPECT_EQ(picker.currentText(), "Beta");

    // The store changes under the picker: nothing is written back.
    QSignalSpy writes(&harness.store(), &AppStore::selectedProjectIDChanged);
    // The new name sorts ahead of Alpha, so the selected project moves from index 2 to index 1. A
    // picker that kept its index instead of following the project would now show Alpha.
    harness.store().renameSelectedProject("Aardvark");
    settle();
    EXPECT_EQ(picker.itemText(1), "Aardvark");
    EXPECT_EQ(picker.currentText(), "Aardvark");
    // Refilling the picker moves its current index, and that must not pass for a choice, or a
    // refresh would overwrite the store's selection.
    EXPECT_EQ(writes.count(), 0);

    // A holding project selected elsewhere matches no choice.
    harness.store().setSelectedProjectID(QStringLiteral("unassigned-phone"));
    settle();
    // An index of -1 means no current item in a QComboBox. It differs from index 0, the Choose…
    // entry, which stands for no selection in the store.
    EXPECT_EQ(picker.currentIndex(), -1);
    EXPECT_EQ(harness.store().selectedProjectID(), QStringLiteral("unassigned-phone"));
    EXPECT_TRUE(session().startButton()->isEnabled()) << "the store judges the project";
    QTest::mouseClick(session().startButton(), Qt::LeftButton);
    settle();
    EXPECT_FALSE(state().timeline().isRunning());

    // Only a choice of the user writes the selection.
    writes.clear();
    // Only the signal is sent, with the picker's own index still at -1, so the handler has to work
    // from the index it receives. Entry 2 is Alpha by now, behind Choose… and Aardvark, and entry
    // 0 clears the selection. That makes two writes.
    emit picker.activated(2);
    EXPECT_EQ(harness.store().selectedProjectID(), harness.store().library().projects.at(1).id);
    emit picker.activated(0);
    EXPECT_EQ(harness.store().selectedProjectID(), std::nullopt);
    EXPECT_EQ(writes.count(), 2);
}

// Space works through the CUT action, so the action's enabled state decides whether the key does
// anything. The timeline shows the outcome: with A on Preview and Program empty, a cut puts A on
// Program and leaves Preview empty.
TEST_F(DirectorWindowTest, SpaceCutsOnlyWhileATakeIsPossibleAndNeverRepeats)
{
    open();
    camera("a", "Cam A");
    camera("b", "Cam B");
    startSession("take-1");
    ASSERT_EQ(state().timeline().previewCameraID, QStringLiteral("a")) << "the first online camera goes on Preview";
    QAction& cut = *switcher().cutAction();
    EXPECT_TRUE(cut.isEnabled());

    // The key goes to the window and not to a button, so the cut has to come from the window's own
    // handling of Space.
    QTest::keyClick(window.get(), Qt::Key_Space);
    settle();
    EXPECT_EQ(state().timeline().programCameraID, QStringLiteral("a"));
    EXPECT_EQ(state().timeline().previewCameraID, std::nullopt);
    EXPECT_EQ(activityLines().first(), "Director CUT to Cam A at take-1.");
    EXPECT_FALSE(cut.isEnabled()) << "Preview is empty after the swap";
    EXPECT_FALSE(switcher().cutButton()->isEnabled());

    // The whole timeline is compared, so an extra log entry would fail the check just as a moved
    // camera would.
    const LiveEditTimeline afterCut = state().timeline();
    QTest::keyClick(window.get(), Qt::Key_Space);
    settle();
    EXPECT_EQ(state().timeline(), afterCut) << "Space does nothing while CUT is disabled";

    // A held Space key sends repeats: they never take Program back.
    QTest::mouseClick(wall().tile(1), Qt::LeftButton);
    settle();
    ASSERT_EQ(state().timeline().previewCameraID, QStringLiteral("b"));
    // After the press B is on Program and A on Preview, so CUT is enabled again and an accepted
    // repeat would swap them back. Had the three repeats been taken, A would be on Program and the
    // log would hold six entries instead of three.
    QTest::keyPress(window.get(), Qt::Key_Space);
    // The last argument of simulateEvent() marks the press as an auto-repeat, which is how a held
    // key differs from new presses.
    for (int repeat = 0; repeat < 3; ++repeat)
        QTest::simulateEvent(window.get(), true, Qt::Key_Space, Qt::NoModifier, QStringLiteral(" "), true);
    QTest::keyRelease(window.get(), Qt::Key_Space);
    settle();
    EXPECT_EQ(state().timeline().programCameraID, QStringLiteral("b"));
    EXPECT_EQ(state().timeline().events.size(), 3) << "one start and two cuts";
}

// Space is text while the take field has focus and belongs to CUT elsewhere. By default Qt lets
// Space click a focused QPushButton, so the window has to get ahead of that for its buttons.
TEST_F(DirectorWindowTest, SpaceTypedInTheTakeFieldOrOnAFocusedButtonNeverClicksIt)
{
    open();
    camera("a", "Cam A");
    startSession("take-1");
    QLineEdit& take = *session().takeField();
    // Cam A is on Preview and CUT is ready, so a space that slipped past the field would put A on
    // Program and be seen.
    take.setFocus();
    QTest::keyClick(&take, Qt::Key_Space);
    settle();
    EXPECT_EQ(take.text(), "take-1 ");
    EXPECT_EQ(state().plannedTakeID(), "take-1 ");
    EXPECT_EQ(state().timeline().programCameraID, std::nullopt) << "a space in the field never cuts";

    // FADE focused: Space is CUT's, not a click of FADE.
    QPushButton& fade = *switcher().fadeButton();
    fade.setFocus();
    QTest::keyClick(&fade, Qt::Key_Space);
    settle();
    // The session start and one take. If FADE had been clicked as well, or instead, the count or
    // the transition would differ.
    ASSERT_EQ(state().timeline().events.size(), 2);
    EXPECT_EQ(state().timeline().events.last().transition, DirectorTransition::cut);
    EXPECT_EQ(activityLines().first(), "Director CUT to Cam A at take-1 .") << "the take as typed";

    // CUT disabled, Marker focused: Space does nothing at all.
    ASSERT_FALSE(switcher().cutAction()->isEnabled());
    // The cut has emptied Preview, which disables CUT, while Marker needs just a running session.
    // So the key now has no cut to make and an enabled button under the focus.
    QPushButton& marker = *switcher().markerButton();
    ASSERT_TRUE(marker.isEnabled());
    marker.setFocus();
    QTest::keyClick(&marker, Qt::Key_Space);
    settle();
    // A clicked Marker would have added a third entry and switched the inspector to the edits tab.
    EXPECT_EQ(state().timeline().events.size(), 2);
    EXPECT_EQ(state().inspectorTab(), DirectorInspectorTab::session);
}

// The fade length lives in the window state, the take in the timeline and the rows in the edits
// tab; the test follows one fade and one marker through all three.
TEST_F(DirectorWindowTest, FadeUsesThePickedLengthAndMarkerShowsTheEditsTab)
{
    open();
    camera("a", "Cam A");
    camera("b", "Cam B");
    EXPECT_FALSE(switcher().markerButton()->isEnabled()) << "no session yet";
    EXPECT_FALSE(switcher().fadeButton()->isEnabled());
    // Before the session a tile click already sets Preview, and the Preview
    // monitor shows it.
    QTest::mouseClick(wall().tile(1), Qt::LeftButton);
    settle();
    EXPECT_EQ(state().timeline().previewCameraID, QStringLiteral("b"));
    EXPECT_EQ(switcher().previewMonitor()->camera(), "Cam B");
    EXPECT_TRUE(wall().tile(1)->model().roleMark == "PVW");

    // Starting the session keeps the Preview camera picked before it, so the fade below goes to
    // Cam B and not to the first camera.
    startSession("take-2");
    QComboBox& length = *switcher().fadeLengthPicker();
    EXPECT_EQ(length.currentText(), "1.0 s");
    length.setCurrentIndex(2);
    emit length.activated(2);
    // Read without settle(): the picker's handler writes the length at once and does not wait for
    // the refresh.
    EXPECT_EQ(state().fadeDuration(), 1.5);
    QTest::mouseClick(switcher().fadeButton(), Qt::LeftButton);
    settle();
    EXPECT_EQ(activityLines().first(), "Director FADE to Cam B at take-2.");
    EXPECT_EQ(state().timeline().events.last().durationSeconds, 1.5);
    EXPECT_EQ(switcher().programMonitor()->camera(), "Cam B");
    EXPECT_EQ(wall().tile(1)->model().roleMark, "PGM");

    const qsizetype logged = harness.store().activities().size();
    QTest::mouseClick(switcher().markerButton(), Qt::LeftButton);
    settle();
    EXPECT_EQ(state().inspectorTab(), DirectorInspectorTab::edits);
    EXPECT_TRUE(view().inspector()->tabButton(DirectorInspectorTab::edits)->isChecked());
    EXPECT_EQ(harness.store().activities().size(), logged) << "a marker is not an activity";
    EditsInspector& edits = *view().inspector()->editsInspector();
    EXPECT_EQ(view().inspector()->currentTab(), &edits);
    // The timeline holds three entries, the start, the fade and the marker, yet there are two
    // rows, because the session start gets none. The newest row comes first.
    ASSERT_EQ(edits.rows().size(), 2);
    EXPECT_EQ(edits.rows().at(0).kind, "MARK");
    EXPECT_EQ(edits.rows().at(0).subject, "Edit marker");
    EXPECT_EQ(edits.rows().at(1).kind, "FADE");
    EXPECT_EQ(edits.rows().at(1).subject, "Cam B");
    EXPECT_EQ(edits.list()->count(), 2);

    // A click on a segment changes the tab; the window state follows it.
    QTest::mouseClick(view().inspector()->tabButton(DirectorInspectorTab::camera), Qt::LeftButton);
    settle();
    EXPECT_EQ(state().inspectorTab(), DirectorInspectorTab::camera);
}

// The raw value, the picker's text and the status row are three different things: what is stored,
// what was chosen, and the policy that the choice resolves to. With Auto chosen, the row still
// names a concrete policy.
TEST_F(DirectorWindowTest, PolicyPickerStoresTheRawValueAndShowsTheResolvedPolicy)
{
    // Auto is the label of a choice and not its stored form, which looks like conservative24GHz.
    // Both the settings and the policy object get the text before open(), so the window starts out
    // with a value it cannot match.
    QSettings().setValue(PreviewPolicySetting::settingsKey, "Auto");
    harness.policy().setRaw("Auto");
    open();
    camera("a", "Cam A");
    CameraInspector& desk = *view().inspector()->cameraInspector();
    QComboBox& picker = *desk.policyPicker();
    QStringList offered;
    for (int i = 0; i < picker.count(); ++i)
        offered << picker.itemText(i);
    EXPECT_EQ(offered, (QStringList{"Auto", "5 GHz Performance", "2.4 GHz Conservative"}));
    EXPECT_EQ(picker.currentText(), "Auto") << "a text that is no raw value reads as Auto";
    EXPECT_EQ(harness.policy().raw(), "Auto") << "and is not rewritten";
    EXPECT_EQ(desk.statusRows().at(0)->valueText().text(), "2.4 GHz Conservative");

    picker.setCurrentIndex(2);
    emit picker.activated(2);
    settle();
    EXPECT_EQ(harness.policy().raw(), "conservative24GHz");
    EXPECT_EQ(QSettings().value(PreviewPolicySetting::settingsKey).toString(), "conservative24GHz");
    EXPECT_EQ(desk.statusRows().at(0)->valueText().text(), "2.4 GHz Conservative");
    EXPECT_EQ(desk.statusRows().at(1)->valueText().text(), "Reduced selected streams");
    EXPECT_EQ(view().productionBar()->model().policy, QStringLiteral("JPEG \u2022 2.4 GHz Conservative"));

    emit picker.activated(1);
    settle();
    EXPECT_EQ(harness.policy().raw(), "performance5GHz");
    EXPECT_EQ(desk.statusRows().at(0)->valueText().text(), "5 GHz Performance");
    // Camera a is on Preview and Program is empty, so a is the one camera whose selected stream is
    // asked for.
    EXPECT_EQ(previews->selected, (QSet<QString>{"a"})) << "the window re-selects its streams";
}

TEST_F(DirectorWindowTest, CameraDeskRowsDescribeThePreviewCamera)
{
    open();
    CameraInspector& desk = *view().inspector()->cameraInspector();
    // Reads the labels afresh on each call, so the same lambda serves before and after the camera
    // arrives.
    const auto values = [&] {
        QStringList texts;
        for (const PreviewStatusRow* row : desk.statusRows())
            texts << row->valueText().text();
        return texts;
    };
    const QString negotiating = QStringLiteral("Negotiating\u2026");
    // The first two rows describe the policy, not the camera, and are skipped. The seven after
    // them must have a text even without a camera.
    EXPECT_EQ(values().mid(2),
        (QStringList{"No camera", "Offline", "Offline", "No camera", "No camera", "No camera", "Offline"}));

    // The values are chosen to show the formatting: 5.18 becomes 5.2 GHz, 68.4 becomes 68 Mbps,
    // balanced turns into capitals, serious gets a capital letter, and the two frame rates join as
    // 12/24 fps.
    QJsonObject status{
        {"previewCapabilities", QJsonObject{{"v", 1}, {"link", QJsonObject{{"bandGHz", 5.18}, {"usableMbps", 68.4}}}}},
        {"previewTransport",
            QJsonObject{{"codec", "jpeg"}, {"policy", "balanced"}, {"wallTargetFps", 12}, {"selectedTargetFps", 24},
                {"thermalLevel", "serious"}, {"deliveryLimitedClients", 2}, {"pendingEncodeJobs", 0},
                {"fullStream4K", false}}}};
    camera("a", "Cam A", status);
    previews->frame(
        "a", ORVOPreviewProfile::selected, test::solidFrame({64, 36}, Qt::gray), ORVOPreviewClient::Transport::legacy);
    settle();
    const QString b = QStringLiteral(" \u2022 ");
    EXPECT_EQ(values().mid(2),
        (QStringList{"5.2 GHz" + b + "68 Mbps", "jpeg" + b + "BALANCED" + b + "12/24 fps",
            "Serious" + b + "2 limited" + b + "0 pending", negotiating, "JPEG mode 2" + b + "fallback",
            "Not advertised", "No" + b + "separate future path"}));
}

// Frames arrive many times a second, so a frame must reach its own screen without passing through
// the window's refresh; otherwise a single camera would keep the whole window repainting.
TEST_F(DirectorWindowTest, AFrameRepaintsOnlyItsOwnPictureAndIsDrawnWithoutACopy)
{
    open();
    camera("a", "Cam A");
    camera("b", "Cam B");
    startSession();
    DirectorCameraTile* tileA = wall().tile(0);
    DirectorCameraTile* tileB = wall().tile(1);
    DirectorMonitor* preview = switcher().previewMonitor();
    DirectorMonitor* program = switcher().programMonitor();
    // The first frames of a stream also report its transport, which the
    // camera inspector shows; the frames after them are only frames.
    previews->frame("a", ORVOPreviewProfile::wall, test::solidFrame({320, 180}, Qt::gray));
    previews->frame("a", ORVOPreviewProfile::selected, test::solidFrame({640, 360}, Qt::gray));
    previews->frame("b", ORVOPreviewProfile::wall, test::solidFrame({320, 180}, Qt::gray));
    settle();
    // A hidden widget gets no paint events, so the waits below would run out if either screen were
    // not visible.
    ASSERT_TRUE(tileB->screen()->isVisible());
    ASSERT_TRUE(preview->screen()->isVisible());

    EventCounter counter;
    // The containers are watched along with the screens, because Qt also paints the ancestors
    // behind a child that is not opaque. Such a repaint would show up here.
    const std::initializer_list<QObject*> views{tileA, tileA->screen(), tileB, tileB->screen(), preview,
        preview->screen(), program, view().inspector(), view().header(), view().productionBar(),
        view().multiviewPanel(), view().switcherPanel(), &view(), window.get()};
    for (QObject* watched : views)
        counter.watch(watched);
    // Paints still due from the setup are allowed to arrive before the counters are cleared, so
    // that only the next frame is counted.
    test::spin(std::chrono::milliseconds(50));
    counter.paints.clear();
    counter.layoutRequests = 0;

    const QImage frame = test::solidFrame({320, 180}, Qt::red);
    // Preview holds A and Program is empty, so B's wall frame has its tile as the one place to
    // appear.
    previews->frame("b", ORVOPreviewProfile::wall, frame);
    EXPECT_TRUE(test::waitUntil([&] { return counter.paints[tileB->screen()] > 0; })) << "the picture repaints";
    // The wait ended at the first paint of the right screen. This pause gives unwanted repaints
    // time to turn up before the counts are checked for zero.
    test::spin(std::chrono::milliseconds(50));
    for (QObject* other : views) {
        if (other != tileB->screen()) {
            EXPECT_EQ(counter.paints[other], 0) << other->metaObject()->className() << " repainted for B's frame";
        }
    }
    EXPECT_EQ(counter.layoutRequests, 0) << "a frame never lays the window out again";
    // Copies of a QImage share their pixels, and constBits() does not detach them, so equal
    // pointers prove that nothing copied, scaled or converted the frame on its way.
    EXPECT_EQ(tileB->image().constBits(), frame.constBits()) << "the store's frame is drawn as it is";
    EXPECT_EQ(tileB->screen()->image().constBits(), frame.constBits());

    // A selected frame of the Preview camera repaints the Preview screen only.
    counter.paints.clear();
    // A's tile draws the wall frame, so a frame of the selected profile must leave the tile alone
    // although it is the same camera.
    const QImage selected = test::solidFrame({640, 360}, Qt::green);
    previews->frame("a", ORVOPreviewProfile::selected, selected);
    EXPECT_TRUE(test::waitUntil([&] { return counter.paints[preview->screen()] > 0; }));
    test::spin(std::chrono::milliseconds(50));
    for (QObject* other : views) {
        if (other != preview->screen()) {
            EXPECT_EQ(counter.paints[other], 0) << other->metaObject()->className() << " repainted for A's frame";
        }
    }
    EXPECT_EQ(preview->screen()->image().constBits(), selected.constBits());
    EXPECT_EQ(counter.layoutRequests, 0);
}

// A tile chooses in a fixed order: an offline camera shows no picture even if one is at hand, an
// online camera shows its frame, and an error text appears while there is no frame.
TEST_F(DirectorWindowTest, OfflineCamerasShowNoFrameAndErrorsShowOnlyWithoutOne)
{
    open();
    camera("a", "Cam A");
    previews->error("a", "Preview connection refused.");
    settle();
    EXPECT_EQ(wall().tile(0)->model().placeholderText, "Preview connection refused.");
    previews->frame("a", ORVOPreviewProfile::wall, test::solidFrame({160, 90}, Qt::blue));
    settle();
    EXPECT_TRUE(wall().tile(0)->model().showsFrame);
    // No tile was clicked and no session started; the first online camera is on Preview already.
    ASSERT_EQ(state().timeline().previewCameraID, QStringLiteral("a"));
    EXPECT_TRUE(switcher().previewMonitor()->model().showsFrame) << "the wall frame stands in on the monitor";

    // Seven seconds of silence: offline, the frame still at hand is not shown.
    harness.clock().advance(std::chrono::seconds(7));
    EXPECT_TRUE(test::waitUntil([&] { return view().header()->cameraPill()->text() == "0 CAMERAS"; }))
        << "the next liveness tick redraws the window";
    EXPECT_FALSE(wall().tile(0)->model().showsFrame);
    EXPECT_EQ(wall().tile(0)->model().placeholderText, "Offline");
    EXPECT_FALSE(switcher().previewMonitor()->model().showsFrame);
    EXPECT_EQ(switcher().previewMonitor()->model().placeholderText, "OFFLINE");
    EXPECT_EQ(switcher().previewMonitor()->camera(), QStringLiteral("Cam A \u2022 OFFLINE"));
}

// The check runs while the window object is still alive, so the stop comes from closing and not
// from destruction. It has to happen within close(), since nothing is settled in between, and
// previews could not be read after the window is gone.
TEST_F(DirectorWindowTest, ClosingTheWindowStopsItsPreviews)
{
    open();
    window->close();
    EXPECT_EQ(previews->calls.last(), "stop");
}

} // namespace
} // namespace orvo
