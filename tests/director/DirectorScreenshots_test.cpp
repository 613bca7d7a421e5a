/*
 * Renders the director window with simulated cameras into image files, in light and dark
 * appearance, and checks a few facts the pictures depend on. One test pushes drawn test cards into
 * a FakePreviewStore and steers the harness clock, so cameras go offline and events get chosen
 * times. Another connects a LivePreviewStore to preview servers and waits until the streams arrive
 * before saving. The last test saves nothing: it checks which stream reaches which tile and
 * monitor. Cameras count as online just while their reports are recent, so the tests send them
 * again where needed.
 */
#include "DirectorHarness.h"
#include "PreviewServer.h"
#include "SimulatedCamera.h"
#include "director/DirectorActions.h"
#include "director/widgets/CameraWall.h"
#include "director/widgets/DirectorCameraTile.h"
#include "director/widgets/DirectorInspector.h"
#include "director/widgets/DirectorMonitor.h"
#include "director/widgets/DirectorView.h"
#include "director/widgets/DirectorWindow.h"
#include "director/widgets/SessionInspector.h"
#include "director/widgets/SwitcherPanel.h"
#include "live/LivePreviewStore.h"
#include "support/EventLoop.h"
#include "support/Screenshots.h"

#include <QApplication>
#include <QFileInfo>
#include <QJsonObject>
#include <QPainter>
#include <QPushButton>
#include <QTest>

#include <memory>
#include <vector>

#include <gtest/gtest.h>

namespace orvo {
namespace {

using test::Appearance;
using test::DirectorHarness;

// A test card as a phone sensor delivers it, landscape: colour bars and
// "TOP" with an arrow along its upper edge, so that a turn shows.
QImage testCard(QSize size, const QString& label)
{
    QImage card(size, QImage::Format_RGB32);
    QPainter painter(&card);
    const QColor bars[] = {Qt::white, Qt::yellow, Qt::cyan, Qt::green, Qt::magenta, Qt::red, Qt::blue};
    // The extra pixel makes up for the integer division: at 640 wide, seven bars of 91 would leave
    // 3 columns unpainted, while seven of 92 reach 644 and the surplus is clipped.
    const int barWidth = size.width() / 7 + 1;
    for (int i = 0; i < 7; ++i)
        painter.fillRect(i * barWidth, 0, barWidth, size.height(), bars[i]);
    painter.fillRect(0, 0, size.width(), size.height() / 5, QColor(20, 20, 20));
    QFont font = painter.font();
    // Sizes in pixels tie the text to the picture: 45 for a height of 360, 90 for 720, so both
    // streams look alike when scaled.
    font.setPixelSize(size.height() / 8);
    font.setBold(true);
    painter.setFont(font);
    painter.setPen(Qt::white);
    painter.drawText(QRect(0, 0, size.width(), size.height() / 5), Qt::AlignCenter, QStringLiteral("\u2191 TOP"));
    painter.fillRect(
        size.width() / 4, size.height() * 2 / 5, size.width() / 2, size.height() / 4, QColor(0, 0, 0, 170));
    painter.drawText(
        QRect(size.width() / 4, size.height() * 2 / 5, size.width() / 2, size.height() / 4), Qt::AlignCenter, label);
    return card;
}

// What a phone held upright sends with an advertised rotation of 90: the
// upright portrait picture turned a quarter counter-clockwise into a
// landscape buffer; the window turns it back.
QImage sensorFrameOfPortrait(QSize landscape, const QString& label)
{
    // For 640x360 the card is drawn upright at 360x640, and the turn by -90 degrees makes it
    // 640x360 again, with "TOP" along the left edge.
    const QImage upright = testCard(landscape.transposed(), label);
    return upright.transformed(QTransform().rotate(-90));
}

class DirectorScreenshots : public ::testing::TestWithParam<Appearance> { };

TEST_P(DirectorScreenshots, FourSimulatedCameras)
{
    // Set before the window is built, so its widgets are created with the requested appearance.
    test::useFusion(GetParam());
    DirectorHarness harness(40);
    harness.addProjects();

    // Heard first, then silent for 8 s: offline when the others report.
    camerasim::SimulatedCamera& offline
        = harness.addCamera("cam-offline", "Roof Wide", {{"battery", 64}, {"quality", "4K 25"}, {"aspect", "16:9"}});
    harness.send(offline);
    harness.clock().advance(std::chrono::seconds(8));

    const QJsonObject linked{
        {"previewCapabilities", QJsonObject{{"v", 1}, {"link", QJsonObject{{"bandGHz", 5.18}, {"usableMbps", 68.4}}}}},
        {"previewTransport",
            QJsonObject{{"codec", "jpeg"}, {"policy", "balanced"}, {"wallTargetFps", 12}, {"selectedTargetFps", 24},
                {"thermalLevel", "fair"}, {"pendingEncodeJobs", 0}, {"fullStream4K", false}}}};
    // A copy: the insertions below leave linked as it is.
    QJsonObject portraitStatus = linked;
    portraitStatus.insert("previewRotation", 90);
    portraitStatus.insert("aspect", "9:16");
    portraitStatus.insert("quality", "1080p 30");
    portraitStatus.insert("battery", 91);
    portraitStatus.insert("leftDb", -14.2);
    portraitStatus.insert("rightDb", -16.0);
    camerasim::SimulatedCamera& portrait = harness.addCamera("cam-portrait", "Stage Portrait", portraitStatus);
    // Advertises the same rotation of 90 as the portrait camera but an aspect of 16:9, and its
    // card is sent unturned below. The screenshots thus show both kinds of sensor frame side by
    // side.
    QJsonObject landscapeStatus{{"previewRotation", 90}, {"aspect", "16:9"}, {"quality", "4K 30"}, {"battery", 48},
        {"leftDb", -24.0}, {"rightDb", -22.5}};
    camerasim::SimulatedCamera& landscape = harness.addCamera("cam-landscape", "Host Landscape", landscapeStatus);
    QJsonObject recordingStatus{{"recording", true}, {"aspect", "16:9"}, {"quality", "4K 60"}, {"battery", 23},
        {"leftDb", -4.8}, {"rightDb", -7.1}};
    camerasim::SimulatedCamera& recording = harness.addCamera("cam-recording", "Close-up Recording", recordingStatus);
    for (camerasim::SimulatedCamera* camera : {&portrait, &landscape, &recording})
        harness.send(*camera);

    auto fake = std::make_unique<test::FakePreviewStore>();
    // The window takes over ownership of the store; this plain pointer stays valid as long as the
    // window does and is used to feed in frames.
    test::FakePreviewStore* previews = fake.get();
    DirectorWindow window(harness.shared(), std::move(fake), harness.clock().clock());
    window.resize(DirectorWindow::defaultWindowSize);
    window.show();
    QApplication::processEvents();

    const QSize wall(640, 360);
    const QSize selected(1280, 720);
    previews->frame("cam-portrait", ORVOPreviewProfile::wall, sensorFrameOfPortrait(wall, "Portrait"));
    previews->frame("cam-landscape", ORVOPreviewProfile::wall, testCard(wall, "Host Landscape"));
    previews->frame("cam-recording", ORVOPreviewProfile::wall, testCard(wall, "Close-up Recording"));
    // A frame is delivered for the offline camera on purpose; the check at the end requires its
    // tile to hold it back.
    previews->frame("cam-offline", ORVOPreviewProfile::wall, testCard(wall, "must not show"));

    // A running session: the recording camera cut to Program, the portrait
    // camera back on Preview.
    DirectorWindowState& state = window.state();
    // The session is started through the real button, so this also needs Start to be enabled at
    // this point.
    QTest::mouseClick(window.view().inspector()->sessionInspector()->startButton(), Qt::LeftButton);
    // Later times are set relative to this moment, which makes the times in the pictures
    // repeatable.
    const QDateTime started = harness.clock().now();
    director::selectPreview(state, "cam-recording");
    // The clock is moved before the action, so the cut falls 75 s, or 1:15, into the session.
    harness.setNow(started.addSecs(75));
    ASSERT_TRUE(director::perform(state, DirectorTransition::cut));
    director::selectPreview(state, "cam-portrait");
    // 3725 s is 1 h 2 min 5 s, which brings an hour digit into the elapsed time.
    harness.setNow(started.addSecs(3725));
    director::addMarker(state);
    // The roof camera was last heard 8 s before the others.
    harness.setNow(started.addSecs(3718));
    // The clock goes back from 3725 to 3718 for this one report and then on to 3726 for the other
    // three, which restores the gap of 8 s.
    harness.send(offline);
    harness.setNow(started.addSecs(3726));
    harness.send(portrait);
    harness.send(landscape);
    harness.send(recording);
    state.setInspectorTab(DirectorInspectorTab::session);
    // Larger frames go just to the cameras on the monitors: portrait on Preview and recording on
    // Program. The landscape camera is on neither.
    previews->frame("cam-portrait", ORVOPreviewProfile::selected, sensorFrameOfPortrait(selected, "Portrait"));
    previews->frame("cam-recording", ORVOPreviewProfile::selected, testCard(selected, "Close-up Recording"));
    QApplication::processEvents();

    const QString name = QStringLiteral("director-window-") + test::appearanceName(GetParam());
    test::saveScreenshot(window, name, DirectorWindow::defaultWindowSize);
    test::saveScreenshot(window, name + QStringLiteral("-minimum"), DirectorWindow::minimumWindowSize);
    for (const QSize size : {QSize(1920, 1080), QSize(2560, 1440)})
        test::saveScreenshot(window, name + QStringLiteral("-%1x%2").arg(size.width()).arg(size.height()), size);
    // The session tab is missing here because the pictures above were taken with it.
    for (const DirectorInspectorTab tab :
        {DirectorInspectorTab::audio, DirectorInspectorTab::camera, DirectorInspectorTab::edits}) {
        state.setInspectorTab(tab);
        QApplication::processEvents();
        test::saveScreenshot(
            window, name + QStringLiteral("-") + rawValue(tab).toLower(), DirectorWindow::defaultWindowSize);
    }

    // What the screenshots must show: the offline camera without its frame.
    CameraWall& cameraWall = *window.view().cameraWall();
    for (int slot = 0; slot < CameraWall::slotCount; ++slot) {
        const DirectorCameraTile& tile = *cameraWall.tile(slot);
        // One comparison covers both directions: online cameras must show their frame, and the
        // offline one must not.
        EXPECT_EQ(tile.model().showsFrame, tile.camera().id != "cam-offline") << tile.camera().id.toStdString();
    }
    EXPECT_EQ(cameraWall.tile(3)->camera().id, "cam-offline") << "offline cameras come last";
}

// GoogleTest applies this to every TEST_P of the suite, including the one defined further down, so
// each of them runs once light and once dark.
INSTANTIATE_TEST_SUITE_P(Appearances, DirectorScreenshots, ::testing::Values(Appearance::light, Appearance::dark),
    [](const auto& info) { return test::appearanceName(info.param).toStdString(); });

// Four phones streaming their previews from the camera simulator, at the
// window's minimum and default sizes and full screen on 1920x1080 and
// 2560x1440 monitors: the wall and the monitors grow with the window.
TEST_P(DirectorScreenshots, FourStreamingCameras)
{
    test::useFusion(GetParam());
    DirectorHarness harness(70);
    harness.addProjects();
    camerasim::PreviewServerPlan plan;
    // The two streams differ in size, so the size of a received image tells which stream it came
    // from.
    plan.wallSize = QSize(640, 360);
    plan.selectedSize = QSize(1280, 720);
    const QStringList names{"Stage Left", "Host Close-up", "Audience Wide", "Stage Right"};
    QList<camerasim::SimulatedCamera*> cameras;
    // Declared before the window and therefore destroyed after it, so the servers outlast their
    // client.
    std::vector<std::unique_ptr<camerasim::PreviewServer>> servers;
    for (int i = 0; i < names.size(); ++i) {
        // The values step with i: battery 90, 75, 60, 45 and left level -30, -24, -18, -12. Just
        // the second camera, cam-2, is recording.
        const QJsonObject status{{"quality", "4K 30"}, {"battery", 90 - 15 * i}, {"leftDb", -30.0 + 6 * i},
            {"rightDb", -28.0 + 6 * i}, {"recording", i == 1}, {"aspect", "16:9"}};
        cameras << &harness.addCamera(QStringLiteral("cam-%1").arg(i + 1), names.at(i), status);
        // The first server gets 0 and the others take over its port, because the config holds a
        // single port for all cameras; they differ by address alone.
        servers.push_back(std::make_unique<camerasim::PreviewServer>(
            cameras.last()->address(), plan, servers.empty() ? 0 : servers.front()->port()));
        harness.send(*cameras.last());
    }

    LivePreviewConfig config;
    config.port = servers.front()->port();
    // Store, window and harness read the same clock, so they agree on how old a report or a frame
    // is.
    config.clock = harness.clock().clock();
    DirectorWindow window(harness.shared(), std::make_unique<LivePreviewStore>(config), harness.clock().clock());
    window.resize(DirectorWindow::defaultWindowSize);
    window.show();
    DirectorWindowState& state = window.state();
    ASSERT_TRUE(director::startSession(state));
    director::selectPreview(state, "cam-2");
    // Puts cam-2, the recording camera, on Program; cam-1 then takes Preview.
    ASSERT_TRUE(director::perform(state, DirectorTransition::cut));
    director::selectPreview(state, "cam-1");

    CameraWall& wall = *window.view().cameraWall();
    SwitcherPanel& switcher = *window.view().switcher();
    // Besides testing, each poll sends all four reports again, so no camera drops offline during
    // the wait.
    const auto streaming = [&] {
        for (camerasim::SimulatedCamera* camera : cameras)
            harness.send(*camera);
        for (int slot = 0; slot < CameraWall::slotCount; ++slot)
            if (!wall.tile(slot)->model().showsFrame)
                return false;
        // Program may show the wall stream, as the policy decides.
        return switcher.previewMonitor()->image().size() == plan.selectedSize
            && !switcher.programMonitor()->image().isNull();
    };
    // ASSERT, because pictures of streams that have not arrived would be worthless.
    ASSERT_TRUE(test::waitUntil(streaming, std::chrono::seconds(20)));

    const QString name = QStringLiteral("director-streaming-") + test::appearanceName(GetParam());
    for (const QSize size :
        {DirectorWindow::minimumWindowSize, DirectorWindow::defaultWindowSize, QSize(1920, 1080), QSize(2560, 1440)})
        test::saveScreenshot(window, name + QStringLiteral("-%1x%2").arg(size.width()).arg(size.height()), size);
    window.close();
}

TEST(DirectorWindowPreviews, SimulatorStreamsReachTheTilesAndTheMonitors)
{
    DirectorHarness harness(60);
    camerasim::SimulatedCamera& first = harness.addCamera("cam-1", "One");
    camerasim::SimulatedCamera& second = harness.addCamera("cam-2", "Two");
    camerasim::PreviewServerPlan plan;
    plan.wallSize = QSize(320, 180);
    plan.selectedSize = QSize(640, 360);
    camerasim::PreviewServer firstServer(first.address(), plan);
    // Shares the first server's port for the same reason as above: one configured port, two
    // addresses.
    camerasim::PreviewServer secondServer(second.address(), plan, firstServer.port());
    harness.send(first);
    harness.send(second);

    LivePreviewConfig config;
    config.port = firstServer.port();
    config.clock = harness.clock().clock();
    DirectorWindow window(harness.shared(), std::make_unique<LivePreviewStore>(config), harness.clock().clock());
    window.show();

    // Camera 1 went on Preview by itself: its tile shows the wall stream and
    // the Preview monitor the selected one.
    CameraWall& wall = *window.view().cameraWall();
    DirectorMonitor& preview = *window.view().switcher()->previewMonitor();
    // The Preview image must have the selected size, so a wall frame shown there in the meantime
    // does not end the wait.
    EXPECT_TRUE(test::waitUntil(
        [&] {
            // Keep both cameras online while the streams start.
            harness.send(first);
            harness.send(second);
            return wall.tile(0)->model().showsFrame && wall.tile(1)->model().showsFrame && preview.model().showsFrame
                && preview.image().size() == plan.selectedSize;
        },
        std::chrono::seconds(10)));
    // The tile must stay on the small stream, 320x180, even though the same camera also delivers
    // 640x360 to the monitor.
    EXPECT_EQ(wall.tile(0)->image().size(), plan.wallSize);
    EXPECT_EQ(preview.camera(), "One");
    EXPECT_EQ(window.state().previews().wallTransports().value("cam-1"), ORVOPreviewClient::Transport::persistent);
    // Mode 4 is requested for the wall stream and mode 5 for the selected one. Camera 1 needs
    // both, while camera 2 appears just as a tile and must not cost a selected stream.
    const QList<quint8> modes = firstServer.requestModes();
    EXPECT_TRUE(modes.contains(4) && modes.contains(5)) << "a wall and a selected stream";
    EXPECT_FALSE(secondServer.requestModes().contains(5)) << "camera 2 is on no monitor";
    window.close();
}

} // namespace
} // namespace orvo
