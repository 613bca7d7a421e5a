/*
 * Saves pictures of the library window, its sheets and its alert, once for each of the two
 * appearances. Both tests start from the same fixed library, bring the window into a state through
 * clicks, its state object or the store, let the event loop settle and then save a shot. The
 * assertions check that the wanted tab, sheet or alert is really there; the pictures themselves
 * are not compared with anything here. The second test also feeds the window from six simulated
 * cameras and one simulated phone.
 */
#include "WindowTestSupport.h"

#include "CameraSimulator.h"
#include "PhoneSimulator.h"
#include "app/LibraryWindowState.h"
#include "app/widgets/connect/CardButton.h"
#include "app/widgets/connect/SecureCameraConnectView.h"
#include "app/widgets/dashboard/DashboardView.h"
#include "app/widgets/dashboard/SegmentedControl.h"
#include "app/widgets/library/ProjectNameSheet.h"
#include "support/AwaitInTest.h"
#include "support/EventLoop.h"
#include "support/Screenshots.h"

#include <QApplication>
#include <QLineEdit>
#include <QMessageBox>
#include <QTest>

#include <gtest/gtest.h>

using namespace orvo;
using namespace orvo::test;
using namespace std::chrono_literals;

namespace {

// The three projects cover the looks that differ: one with three takes, one with a long name and
// no takes, and one whose id starts with "unassigned-". Inside take-001 the clips c1 and c3 have a
// recorded path while c2 has none, so recorded and pending rows appear side by side.
ORVOLibrary reviewLibrary()
{
    // Only recorded in the clips; nothing here creates such a file.
    const QString here = QStringLiteral("/home/crew/Videos/Orvo/harbour/A001.mov");
    ORVOClip a = clip("c1", "cam-a", here);
    a.fileName = QStringLiteral("A001_harbour_wide_master_take_with_a_long_name.mov");
    a.deviceName = QStringLiteral("Mira's iPhone");
    a.anchors = {TimingAnchor{1, 1.5, 0.9, 2}, TimingAnchor{2, 2.5, 0.9, 2}};
    ORVOClip b = clip("c2", "cam-b");
    b.fileName = QStringLiteral("B001.mov");
    b.deviceName = QStringLiteral("Pixel 8");
    ORVOClip c = clip("c3", "cam-c", here);
    c.fileName = QStringLiteral("C001.mov");
    ORVOTake t1 = take(QStringLiteral("take-001"), {a, b, c});
    t1.referenceCameraId = QStringLiteral("cam-a");
    t1.timelineFPS = QStringLiteral("25");
    t1.projectNameAtCapture = QStringLiteral("Harbour");
    ORVOTake t2 = take(QStringLiteral("take-002"), {clip("c4", "cam-a", here)});
    return ORVOLibrary{{
        project(
            QStringLiteral("p-harbour"), QStringLiteral("Harbour at dawn"), {t1, t2, take(QStringLiteral("take-003"))}),
        project(QStringLiteral("p-market"), QStringLiteral("Market street interviews with a rather long project name")),
        project(
            QStringLiteral("unassigned-dev-1"), QStringLiteral("Unassigned (Pixel 8)"), {take(QStringLiteral("t9"))}),
    }};
}

// The parameter picks the appearance, which applies to the whole application and not to one
// window. That is why TearDown goes back to light whatever the parameter was: a dark run would
// otherwise carry over into the next test.
class LibraryScreenshots : public ::testing::TestWithParam<Appearance> {
protected:
    void SetUp() override
    {
        useFusion(GetParam());
        // Text formatted with the default locale would otherwise follow the machine the test runs
        // on.
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    }
    void TearDown() override { useFusion(Appearance::light); }

    QString name(const QString& what) const
    {
        // The appearance ends the name, so the light and dark runs of one shot do not overwrite
        // each other.
        return QStringLiteral("library-") + what + QLatin1Char('-') + appearanceName(GetParam());
    }
};

} // namespace

// One window goes through all the states in turn, so each step has to close or reset what it
// opened before the next shot is taken.
TEST_P(LibraryScreenshots, EveryTabAndProjectSheet)
{
    WindowWorld world(reviewLibrary());
    world.store->log(QStringLiteral("Imported take take-001 with 3 camera clip(s)."));
    world.store->log(QStringLiteral("Download failed for B001.mov: The phone closed the connection."), true);
    world.store->log(QStringLiteral("Downloaded and verified A001.mov."));
    auto window = world.makeWindow();
    DashboardView& dashboard = *window->dashboard();
    // The enum value of a tab is used as its segment index, so the picker's segments must stand in
    // enum order. If they did not, the assertion on the current tab would stop the test before a
    // picture is saved under the wrong tab's name.
    for (const LibraryDashboardTab tab : allLibraryDashboardTabs) {
        QTest::mouseClick(
            dashboard.tabPicker(), Qt::LeftButton, {}, dashboard.tabPicker()->segmentRect(int(tab)).center());
        settle();
        ASSERT_EQ(dashboard.tab(), tab);
        saveScreenshot(*window, name(QStringLiteral("tab-") + rawValue(tab).toLower()), QSize(1180, 760));
    }
    // The narrowest the window goes, where the clip rows stack their facts.
    QTest::mouseClick(dashboard.tabPicker(), Qt::LeftButton, {},
        dashboard.tabPicker()->segmentRect(int(LibraryDashboardTab::media)).center());
    settle();
    // The list is built once before the loop, so the minimum size is read before any resizing.
    for (const auto& [what, size] : {std::pair(QStringLiteral("tab-media-minimum"), window->minimumSizeHint()),
             std::pair(QStringLiteral("tab-media-wide"), QSize(1600, 760))}) {
        // Rows rearranged for the new width settle before the shot.
        window->resize(size);
        settle();
        saveScreenshot(*window, name(what), size);
    }
    window->resize(1180, 760);
    settle();

    window->state().openNewProject();
    settle();
    ASSERT_NE(window->newProjectSheet(), nullptr);
    QTest::keyClicks(window->newProjectSheet()->nameField(), QStringLiteral("Night shoot"));
    saveScreenshot(*window->newProjectSheet(), name(QStringLiteral("sheet-new-project")));
    // Closing this sheet and opening the next share the one settle() below.
    window->state().cancelNewProject();
    window->state().openRenameProject(*world.store);
    settle();
    ASSERT_NE(window->renameProjectSheet(), nullptr);
    saveScreenshot(*window->renameProjectSheet(), name(QStringLiteral("sheet-rename-project")));
    window->state().cancelRenameProject();
    settle();

    world.store->setErrorMessage(QStringLiteral("Manifest import failed: The file is not a source manifest."));
    settle();
    ASSERT_NE(window->alertBox(), nullptr);
    saveScreenshot(*window->alertBox(), name(QStringLiteral("alert")));
    // Clearing the message is what takes the alert away; the settle() after the next selection
    // change covers it.
    world.store->setErrorMessage(std::nullopt);

    world.store->setSelectedProjectID(QStringLiteral("p-market"));
    settle();
    saveScreenshot(*window, name(QStringLiteral("empty-project")), QSize(1180, 760));
    world.store->setSelectedProjectID(std::nullopt);
    settle();
    saveScreenshot(*window, name(QStringLiteral("no-project")), QSize(1180, 760));
}

TEST_P(LibraryScreenshots, ConnectSheetWaitingWithLiveCamerasAndWithPhones)
{
    WindowWorld world(reviewLibrary());
    camerasim::CameraSimulator cameras;
    const char* names[] = {"Cam A (wide)", "Cam B", "Director iPad", "Cam C recording", "Cam D", "Cam E"};
    const char* roles[] = {"CAMERA", "CAMERA", "director", "CAMERA", "CAMERA", "CAMERA"};
    for (int i = 0; i < 6; ++i) {
        camerasim::SimulatedCameraConfig config;
        // Each camera gets a loopback address of its own, ending in 111 plus i, so the last of the
        // six ends in 116.
        config.address = QStringLiteral("127.0.0.%1").arg(111 + i);
        // The port is read from the running listener, so the simulators reach it whatever port it
        // was given.
        config.udpPort = world.live->boundPort();
        config.destination = QStringLiteral("127.0.0.1");
        config.id = QStringLiteral("cam-%1").arg(i);
        config.name = QString::fromUtf8(names[i]);
        config.role = QString::fromLatin1(roles[i]);
        if (i == 3)
            config.status.insert(QStringLiteral("recording"), true);
        cameras.addCamera(config).sendStatus();
    }
    // Each camera sends one status and it arrives through the event loop, so the window is not
    // made until all six are known. The one with the director role counts too.
    ASSERT_TRUE(waitUntil([&] { return world.live->cameras().size() == 6; }, 30s));
    auto window = world.makeWindow();
    window->state().openCatalog();
    settle();
    SecureCameraConnectView* sheet = window->connectSheet();
    ASSERT_NE(sheet, nullptr);
    saveScreenshot(*sheet, name(QStringLiteral("connect-waiting")));

    phonesim::PhoneSimulatorConfig config;
    config.address = QStringLiteral("127.0.0.121");
    config.serviceName = QStringLiteral("Mira's iPhone");
    config.deviceName = QStringLiteral("Mira's iPhone");
    phonesim::PhoneSimulator phone(config);
    phone.addClip(phonesim::SimulatedClip::generated(QStringLiteral("A001.mov"), 4096, 1));
    ASSERT_TRUE(await(world.store->pairAndConnect(phone.discoveredDevice(), QStringLiteral("123456"), true)));
    QStringList txt = phone.txtRecord();
    world.advertise(config.serviceName, QStringLiteral("_orvo-transfer._tcp."), txt, config.address, phone.port());
    // No simulator stands behind this service or the next; they are advertised and nothing more.
    world.advertise(QStringLiteral("Old phone"), QStringLiteral("_orvo-transfer._tcp."),
        {QStringLiteral("sessionId=x")}, QStringLiteral("127.0.0.122"), 8443);
    world.advertise(
        QStringLiteral("Legacy phone"), QStringLiteral("_orvo._tcp."), {}, QStringLiteral("127.0.0.123"), 8080);
    settle();
    // Three services are advertised but two rows are expected, so one of them must not be listed
    // as a device.
    ASSERT_EQ(sheet->deviceRows().size(), 2);
    QTest::mouseClick(sheet->deviceRows().first(), Qt::LeftButton);
    settle();
    // Four digits of a code that had six when the phone was paired above: the shot shows a
    // half-typed field.
    QTest::keyClicks(sheet->codeField(), QStringLiteral("1234"));
    settle();
    saveScreenshot(*sheet, name(QStringLiteral("connect-phones")));
}

// GoogleTest needs a distinct name for each parameter, made of letters, digits and underscores, so
// appearanceName() has to keep to that.
INSTANTIATE_TEST_SUITE_P(Appearances, LibraryScreenshots, ::testing::Values(Appearance::light, Appearance::dark),
    [](const ::testing::TestParamInfo<Appearance>& info) { return appearanceName(info.param).toStdString(); });
