/*
 * Sends real clicks and key presses to a director window to pin down one rule: Space is CUT
 * wherever the focus is, except in a text field, where it types a space. KeyboardWindow builds a
 * window, brings it into a Scene and finds, clicks or tabs to its controls. The main test takes an
 * Outcome just before Space, edits it into what should follow, and compares it with the Outcome
 * after. Windows are new for each control, but the harness and its store are shared by a whole
 * test, so activities and opened windows pile up and are compared with the snapshot, not with
 * zero. A second test checks that Return and Enter press a control reached with Tab.
 */
#include "DirectorHarness.h"
#include "director/DirectorActions.h"
#include "director/widgets/CameraWall.h"
#include "director/widgets/DirectorCameraTile.h"
#include "director/widgets/DirectorHeader.h"
#include "director/widgets/DirectorInspector.h"
#include "director/widgets/DirectorKeyboard.h"
#include "director/widgets/DirectorView.h"
#include "director/widgets/DirectorWindow.h"
#include "director/widgets/SessionInspector.h"
#include "director/widgets/SwitcherPanel.h"
#include "support/EventLoop.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QButtonGroup>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>

namespace orvo {
namespace {

using test::DirectorHarness;

// Where the window stands when a control is focused.
enum class Scene {
    noCamera, // the wall's empty state with "Scan Again"
    idle, // cameras, a project and a take, no session: Start is enabled
    cutEnabled, // session running, an online camera on Preview
    cutDisabled, // session running, Preview empty after a CUT
};

// The two ways are expected to differ: a click leaves the focus on text controls and nowhere else,
// while Tab must reach every listed control.
enum class Reach { click, tab };

// The result is also the first half of a generated test name, so each one must be distinct and
// hold just letters, digits and underscores, as GoogleTest requires.
const char* sceneName(Scene scene)
{
    switch (scene) {
    case Scene::noCamera:
        return "noCamera";
    case Scene::idle:
        return "idle";
    case Scene::cutEnabled:
        return "cutEnabled";
    case Scene::cutDisabled:
        return "cutDisabled";
    }
    return "";
}

std::string describe(const QWidget& control)
{
    QString name = control.accessibleName();
    // The visible text stands in for buttons without an accessible name, so a failure can still be
    // traced to one control.
    if (const auto* button = qobject_cast<const QAbstractButton*>(&control); button && name.isEmpty())
        name = button->text();
    // The two-argument arg() fills both places in one pass, so a percent sign in a control's name
    // is not taken for a placeholder.
    return QStringLiteral("%1 \"%2\"").arg(control.metaObject()->className(), name).toStdString();
}

// Everything the window or the shared objects could do when a key presses
// a control by mistake.
struct Outcome {
    LiveEditTimeline timeline;
    DirectorInspectorTab tab;
    double fadeDuration;
    std::optional<QString> project;
    QString take;
    int activities;
    int openedWindows;
    bool popup;

    // A new field joins the comparison by itself, but differences() must be extended by hand;
    // otherwise a mismatch in that field alone fails with an empty explanation.
    bool operator==(const Outcome&) const = default;
};

// What differs, for failure messages.
std::string differences(const Outcome& a, const Outcome& b)
{
    QStringList parts;
    if (a.timeline != b.timeline)
        parts
            << QStringLiteral("timeline (%1 / %2 events)").arg(a.timeline.events.size()).arg(b.timeline.events.size());
    if (a.tab != b.tab)
        parts << QStringLiteral("tab %1 / %2").arg(rawValue(a.tab), rawValue(b.tab));
    // Exact comparison of doubles fits here: a stray key press should leave the value untouched,
    // not nearly the same.
    if (a.fadeDuration != b.fadeDuration)
        parts << QStringLiteral("fade %1 / %2").arg(a.fadeDuration).arg(b.fadeDuration);
    if (a.project != b.project)
        parts << QStringLiteral("project");
    if (a.take != b.take)
        parts << QStringLiteral("take \"%1\" / \"%2\"").arg(a.take, b.take);
    if (a.activities != b.activities)
        parts << QStringLiteral("activities %1 / %2").arg(a.activities).arg(b.activities);
    if (a.openedWindows != b.openedWindows)
        parts << QStringLiteral("windows %1 / %2").arg(a.openedWindows).arg(b.openedWindows);
    if (a.popup != b.popup)
        parts << QStringLiteral("popup");
    return parts.join(QStringLiteral(", ")).toStdString();
}

class KeyboardWindow {
public:
    // Builds the scene through the same actions the program uses, in a fixed order: a session
    // needs the take, and CUT needs a running session with a camera on Preview. The checks are
    // EXPECT because ASSERT returns from its function, which a constructor does not allow.
    KeyboardWindow(DirectorHarness& harness, Scene scene, DirectorInspectorTab tab) : m_harness(harness)
    {
        auto fake = std::make_unique<test::FakePreviewStore>();
        window = std::make_unique<DirectorWindow>(harness.shared(), std::move(fake), harness.clock().clock());
        window->show();
        QApplication::setActiveWindow(window.get());
        // Focus moves within an active window, so QApplication::focusWidget() gives no usable
        // answer until the activation has arrived.
        EXPECT_TRUE(QTest::qWaitForWindowActive(window.get()));
        DirectorWindowState& state = window->state();
        if (scene != Scene::noCamera) {
            state.setPlannedTakeID(QStringLiteral("take-1"));
        }
        if (scene == Scene::cutEnabled || scene == Scene::cutDisabled) {
            EXPECT_TRUE(director::startSession(state));
            director::selectPreview(state, QStringLiteral("cam-a"));
        }
        if (scene == Scene::cutDisabled) {
            // Program is still empty here, so the swap done by CUT sends cam-a to Program and
            // leaves nothing on Preview.
            EXPECT_TRUE(director::perform(state, DirectorTransition::cut));
        }
        state.setInspectorTab(tab);
        settle();
        // Confirms the scene itself, so a failure in the setup is not mistaken for a wrong
        // reaction to a key.
        EXPECT_EQ(cut().isEnabled(), scene == Scene::cutEnabled) << sceneName(scene);
    }

    static void settle()
    {
        // Handling the first round of events can post new ones, such as layout requests; the
        // second round delivers those.
        QApplication::processEvents();
        QApplication::processEvents();
    }

    QAction& cut() const { return *window->view().switcher()->cutAction(); }

    bool startsScan(const QWidget& control) const
    {
        return &control == window->view().header()->scanButton()
            || &control == window->view().cameraWall()->scanAgainButton();
    }

    // The enabled controls on screen that can take keyboard focus, in the
    // order of their making.
    QList<QWidget*> controls() const
    {
        // The test picks controls by index from a new window each time, so this list must come out
        // the same for the same scene and tab.
        QList<QWidget*> found;
        // isVisibleTo() leaves out controls on inspector pages that are hidden inside the window.
        for (QWidget* widget : window->findChildren<QWidget*>())
            if (widget->focusPolicy() != Qt::NoFocus && widget->isVisibleTo(window.get()) && widget->isEnabled())
                found << widget;
        return found;
    }

    Outcome outcome() const
    {
        const DirectorWindowState& state = window->state();
        // The values follow the order of Outcome's fields and must be moved together with them.
        // The casts are needed because brace initialisation refuses to narrow a container size to
        // int.
        return {state.timeline(), state.inspectorTab(), state.fadeDuration(), m_harness.store().selectedProjectID(),
            state.plannedTakeID(), static_cast<int>(m_harness.store().activities().size()),
            static_cast<int>(m_harness.openedWindows().size()), QApplication::activePopupWidget() != nullptr};
    }

    // Clicks `control` as a user would: in the middle of what it draws.
    void click(QWidget& control) const
    {
        QPoint at = control.rect().center();
        // A tile's widget can be larger than the tile drawn in it, so the click goes to the centre
        // of the drawn part.
        if (auto* tile = qobject_cast<DirectorCameraTile*>(&control))
            at = DirectorCameraTile::layout(QRectF(tile->rect())).tile.center().toPoint();
        QTest::mouseClick(&control, Qt::LeftButton, Qt::NoModifier, at);
        settle();
        // A picker's list opened by the click is closed again.
        if (QWidget* popup = QApplication::activePopupWidget())
            QTest::keyClick(popup, Qt::Key_Escape);
        settle();
    }

    // Presses Tab until `control` has the focus; false when Tab never gets
    // there. A segmented picker (buttons of an exclusive group) is one stop
    // of the Tab chain, and the arrow keys move between its segments.
    bool tabTo(QWidget& control) const
    {
        auto* segment = qobject_cast<QAbstractButton*>(&control);
        // Stays null for anything but a segment of an exclusive group; then only the control's own
        // focus counts as arrival.
        QButtonGroup* group = segment && segment->group() && segment->group()->exclusive() ? segment->group() : nullptr;
        const auto reached = [&] {
            auto* focused = qobject_cast<QAbstractButton*>(QApplication::focusWidget());
            return control.hasFocus() || (group && focused && focused->group() == group);
        };
        // The limit turns a broken Tab chain into a false result instead of an endless loop. The
        // focused widget is read again for each press, because the previous press moved it.
        for (int press = 0; press < 80 && !reached(); ++press) {
            QWidget* focused = QApplication::focusWidget();
            QTest::keyClick(focused ? focused : window.get(), Qt::Key_Tab);
        }
        if (group && reached()) {
            const QList<QAbstractButton*> segments = group->buttons();
            // The cast holds because reached() has just confirmed that the focus is on a button of
            // this group.
            const auto* at = static_cast<QAbstractButton*>(QApplication::focusWidget());
            // With the target at index 2 and the focus at 0, Right is pressed twice; with the
            // target at 0 and the focus at 2, Left is. If the target already has the focus, the
            // loop does not run.
            const Qt::Key arrow = segments.indexOf(segment) < segments.indexOf(at) ? Qt::Key_Left : Qt::Key_Right;
            for (int press = 0; press < segments.size() && !control.hasFocus(); ++press)
                QTest::keyClick(QApplication::focusWidget(), arrow);
        }
        settle();
        return control.hasFocus();
    }

    // A key as the keyboard sends it: to the focused widget, or to the
    // window when none has the focus.
    void press(Qt::Key key) const
    {
        // Asks the window rather than the application, so the answer is the focus widget within
        // this window.
        QWidget* focused = window->focusWidget();
        QTest::keyClick(focused ? focused : window.get(), key);
        settle();
    }

    std::unique_ptr<DirectorWindow> window;

private:
    DirectorHarness& m_harness;
};

class DirectorKeyboardTest : public ::testing::TestWithParam<std::tuple<Scene, DirectorInspectorTab>> {
protected:
    DirectorKeyboardTest() : harness(110)
    {
        // The noCamera scene leaves the harness without projects as well as cameras.
        const Scene scene = std::get<0>(GetParam());
        if (scene == Scene::noCamera)
            return;
        harness.addProjects();
        harness.send(harness.addCamera(QStringLiteral("cam-a"), QStringLiteral("Cam A")));
        harness.send(harness.addCamera(QStringLiteral("cam-b"), QStringLiteral("Cam B")));
    }

    DirectorHarness harness;
};

TEST_P(DirectorKeyboardTest, SpaceOnAnyFocusedControlIsCutAndNothingElse)
{
    const auto [scene, tab] = GetParam();
    // This window is temporary: it serves to count the controls and is gone before the loop opens
    // the next one.
    const int count = static_cast<int>(KeyboardWindow(harness, scene, tab).controls().size());
    ASSERT_GT(count, 0);
    for (int index = 0; index < count; ++index) {
        for (const Reach reach : {Reach::click, Reach::tab}) {
            // A new window for each control and each way of reaching it keeps the effects of one
            // press, such as a changed tab, out of the next round.
            KeyboardWindow fixture(harness, scene, tab);
            QWidget& control = *fixture.controls().at(index);
            const std::string what = describe(control) + (reach == Reach::click ? " clicked" : " tabbed to") + " in "
                + sceneName(scene) + " on the " + rawValue(tab).toStdString() + " tab";
            const bool typesText = DirectorKeyboard::takesText(&control);
            if (typesText) {
                EXPECT_EQ(control.focusPolicy(), Qt::StrongFocus) << what;
            } else {
                // Without ClickFocus a mouse click cannot park the focus on a button or picker,
                // where Space would otherwise press it.
                EXPECT_FALSE(control.focusPolicy() & Qt::ClickFocus) << what;
            }

            if (reach == Reach::click) {
                // What the click itself does (a scan, a window, a session)
                // is the control's; a scan runs to its end before Space.
                QSignalSpy clickScans(
                    &fixture.window->state().liveDiscovery(), &LiveCameraDiscovery::isActiveScanningChanged);
                fixture.click(control);
                if (fixture.startsScan(control)) {
                    // A scan changes the flag twice, on and off, so two signals mean it has ended.
                    EXPECT_TRUE(test::waitUntil([&] { return clickScans.count() >= 2; })) << what;
                }
                QWidget* focused = fixture.window->focusWidget();
                if (typesText) {
                    EXPECT_EQ(focused, &control) << what;
                } else {
                    // The message is evaluated just on failure, when focused is not null, so the
                    // dereference holds.
                    EXPECT_EQ(focused, nullptr) << what << " left the focus on " << describe(*focused);
                }
            } else {
                ASSERT_TRUE(fixture.tabTo(control)) << what;
            }

            // Read after the click, which may itself have changed whether CUT is possible, for
            // example by starting a session.
            const bool cutEnabled = fixture.cut().isEnabled();
            QWidget* focused = fixture.window->focusWidget();
            const bool typesSpace = focused && DirectorKeyboard::takesText(focused);
            Outcome expected = fixture.outcome();
            const std::optional<QString> preview = expected.timeline.previewCameraID;
            const std::optional<QString> program = expected.timeline.programCameraID;
            // A second spy starts from zero, so scans begun by the click are not blamed on Space.
            QSignalSpy scans(&fixture.window->state().liveDiscovery(), &LiveCameraDiscovery::isActiveScanningChanged);

            // A text field types the space where the cursor is, over any
            // selection.
            QString typed;
            if (auto* field = qobject_cast<QLineEdit*>(focused)) {
                typed = field->text();
                // With "take-1" wholly selected the result is a single space; with no selection
                // and the cursor at 6 it is "take-1 ".
                if (field->hasSelectedText())
                    typed.replace(field->selectionStart(), field->selectedText().size(), QStringLiteral(" "));
                else
                    typed.insert(field->cursorPosition(), QLatin1Char(' '));
            }

            fixture.press(Qt::Key_Space);

            const Outcome after = fixture.outcome();
            // Three cases: the space is typed, CUT is performed, or, with CUT disabled, expected
            // stays as it was and Space must change nothing.
            if (typesSpace) {
                expected.take = typed;
            } else if (cutEnabled) {
                // ASSERT guards the call to last() below, which needs a non-empty list.
                ASSERT_EQ(after.timeline.events.size(), expected.timeline.events.size() + 1) << what;
                EXPECT_EQ(after.timeline.events.last().transition, DirectorTransition::cut) << what;
                EXPECT_EQ(after.timeline.programCameraID, preview) << what;
                EXPECT_EQ(after.timeline.previewCameraID, program) << what;
                // The cut has been checked field by field above, so its timeline is adopted and
                // the comparison below covers everything else. One cut adds one activity.
                expected.timeline = after.timeline;
                ++expected.activities;
            }
            EXPECT_TRUE(after == expected) << what << ": " << differences(after, expected);
            EXPECT_EQ(scans.count(), 0) << what << ": a scan started";
            EXPECT_FALSE(after.popup) << what << ": a list opened";
        }
    }
}

// A control reached with Tab is pressed with Return or Enter.
TEST(DirectorKeyboard, ReturnOrEnterPressesTheControlTabReached)
{
    DirectorHarness harness(120);
    harness.addProjects();
    harness.send(harness.addCamera(QStringLiteral("cam-a"), QStringLiteral("Cam A")));
    harness.send(harness.addCamera(QStringLiteral("cam-b"), QStringLiteral("Cam B")));
    int scans = 0;
    // Counts both the start and the end of a scan; one signal is enough for the Scan case.
    QObject::connect(&harness.live(), &LiveCameraDiscovery::isActiveScanningChanged, [&] { ++scans; });
    struct Case {
        const char* name;
        // A function rather than a pointer, because each case opens its own window with its own
        // controls.
        std::function<QWidget*(DirectorView&)> control;
        Qt::Key key;
        std::function<bool(KeyboardWindow&)> pressed;
    };
    // The harness and the scan counter outlive the single cases, so the order matters: "library"
    // must not already be the last opened window, and no scan may have run, when the case that
    // checks it begins.
    const Case cases[] = {
        {"Library", [](DirectorView& v) { return v.header()->libraryButton(); }, Qt::Key_Return,
            [&](KeyboardWindow&) { return harness.openedWindows().endsWith(QStringLiteral("library")); }},
        {"second tile", [](DirectorView& v) { return v.cameraWall()->tile(1); }, Qt::Key_Enter,
            [](KeyboardWindow& w) { return w.window->state().timeline().previewCameraID == QStringLiteral("cam-b"); }},
        {"Scan", [](DirectorView& v) { return v.header()->scanButton(); }, Qt::Key_Return,
            [&](KeyboardWindow&) { return scans > 0; }},
        {"Marker", [](DirectorView& v) { return v.switcher()->markerButton(); }, Qt::Key_Enter,
            [](KeyboardWindow& w) { return w.window->state().timeline().events.size() == 2; }},
        {"fade length", [](DirectorView& v) { return v.switcher()->fadeLengthPicker(); }, Qt::Key_Return,
            [](KeyboardWindow&) { return QApplication::activePopupWidget() != nullptr; }},
    };
    for (const Case& c : cases) {
        KeyboardWindow fixture(harness, Scene::cutEnabled, DirectorInspectorTab::session);
        QWidget& control = *c.control(fixture.window->view());
        ASSERT_TRUE(fixture.tabTo(control)) << c.name;
        // Proves that the result is not there yet, so the check after the key cannot pass on an
        // earlier state.
        EXPECT_FALSE(c.pressed(fixture)) << c.name << " before the key";
        fixture.press(c.key);
        EXPECT_TRUE(test::waitUntil([&] { return c.pressed(fixture); })) << c.name;
        // The fade length case leaves its list open; it is closed before the window goes away.
        if (QWidget* popup = QApplication::activePopupWidget())
            QTest::keyClick(popup, Qt::Key_Escape);
    }
}

// Four scenes times four tabs give sixteen tests, each of which walks through all controls of its
// window.
INSTANTIATE_TEST_SUITE_P(ScenesAndTabs, DirectorKeyboardTest,
    ::testing::Combine(::testing::Values(Scene::noCamera, Scene::idle, Scene::cutEnabled, Scene::cutDisabled),
        ::testing::Values(DirectorInspectorTab::session, DirectorInspectorTab::audio, DirectorInspectorTab::camera,
            DirectorInspectorTab::edits)),
    [](const auto& info) {
        return std::string(sceneName(std::get<0>(info.param))) + "_" + rawValue(std::get<1>(info.param)).toStdString();
    });

} // namespace
} // namespace orvo
