#include "DirectorHarness.h"
#include "director/StudioColumnRules.h"
#include "director/widgets/CameraWall.h"
#include "director/widgets/DirectorCameraTile.h"
#include "director/widgets/DirectorMonitor.h"
#include "director/widgets/DirectorView.h"
#include "director/widgets/DirectorWindow.h"
#include "director/widgets/StudioColumn.h"
#include "director/widgets/StudioPanel.h"
#include "director/widgets/SwitcherPanel.h"
#include "support/Printing.h"

#include <QApplication>
#include <QPushButton>

#include <gtest/gtest.h>

namespace orvo {
namespace {

using test::DirectorHarness;

TEST(StudioColumnSplit, WallFollowsItsWidthUntilTheSwitcherReachesItsMinimum)
{
    const director::StudioColumnMeasures m{.panelChromeHeight = 55,
        .panelSideInset = 10,
        .wallInset = 2,
        .slotSpacing = 8,
        .slotCount = 4,
        .tileBarHeight = 25,
        .panelSpacing = 12,
        .multiviewMinimumHeight = 151,
        .switcherMinimumHeight = 300};
    struct Case {
        int width;
        int height;
        int multiview;
        int switcherHeight;
    };
    // A slot is (width - 20 - 4 - 24) / 4 wide; its frame area 9/16 of that
    // (rounded up), under it the 25-high bar; the panel adds 55 + 4.
    const Case cases[] = {
        {944, 704, 55 + 4 + 126 + 25, 704 - 210 - 12}, // default window: slots 224 wide
        {2184, 1324, 55 + 4 + 301 + 25, 1324 - 385 - 12}, // 2560 x 1440: slots 534 wide
        {2184, 650, 650 - 12 - 300, 300}, // wide and short: the wall gives way
        {2184, 300, 151, 300}, // too short for both: each keeps its minimum
        {400, 900, 151, 900 - 151 - 12}, // narrow: the smallest wall
    };
    for (const Case& c : cases) {
        const director::StudioColumnSplit split = director::splitStudioColumn(c.width, c.height, m);
        EXPECT_EQ(split.multiviewHeight, c.multiview) << c.width << "x" << c.height;
        EXPECT_EQ(split.switcherTop, split.multiviewHeight + 12) << c.width << "x" << c.height;
        EXPECT_EQ(split.switcherHeight, c.switcherHeight) << c.width << "x" << c.height;
    }
}

QRect inWindow(const QWidget& widget)
{
    return QRect(widget.mapTo(widget.window(), QPoint(0, 0)), widget.size());
}

// The largest 16:9 box inside `room`.
QSizeF largest16by9(QSizeF room)
{
    const double width = std::min(room.width(), room.height() * 16.0 / 9.0);
    return QSizeF(width, width * 9.0 / 16.0);
}

class DirectorLayout : public ::testing::TestWithParam<QSize> { };

TEST_P(DirectorLayout, TilesAndMonitorsFillTheirShareAndTheControlsStayWhole)
{
    const QSize size = GetParam();
    const std::string at = QStringLiteral("%1x%2").arg(size.width()).arg(size.height()).toStdString();
    DirectorHarness harness(80);
    for (int i = 1; i <= 4; ++i)
        harness.send(harness.addCamera(QStringLiteral("cam-%1").arg(i), QStringLiteral("Camera %1").arg(i)));
    DirectorWindow window(harness.shared(), std::make_unique<test::FakePreviewStore>(), harness.clock().clock());
    window.resize(size);
    window.show();
    QApplication::processEvents();
    QApplication::processEvents();
    ASSERT_EQ(window.size(), size);
    const QRect windowRect = window.rect();

    // The four slots share the wall's width; each tile is drawn nearly as
    // wide as its share, and whole inside the MULTIVIEW panel.
    CameraWall& wall = *window.view().cameraWall();
    ASSERT_FALSE(wall.showsEmptyState());
    const double share = (wall.width() - 2.0 * CameraWall::slotInset - 3.0 * CameraWall::slotSpacing) / 4.0;
    const QRect multiview = inWindow(*window.view().multiviewPanel());
    for (int slot = 0; slot < CameraWall::slotCount; ++slot) {
        const DirectorCameraTile& tile = *wall.tile(slot);
        const QRectF drawn = DirectorCameraTile::layout(QRectF(tile.rect())).tile;
        EXPECT_GE(drawn.width(), 0.85 * share) << "slot " << slot << " at " << at;
        EXPECT_LE(drawn.width(), share + 1) << "slot " << slot << " at " << at;
        const QRect drawnInWindow = drawn.toRect().translated(tile.mapTo(&window, QPoint(0, 0)));
        EXPECT_TRUE(multiview.contains(drawnInWindow)) << "slot " << slot << " at " << at;
    }
    // No band of empty panel under the tiles.
    const QRectF tile0 = DirectorCameraTile::layout(QRectF(wall.tile(0)->rect())).tile;
    EXPECT_LE(wall.height() - tile0.height(), 2 * CameraWall::slotInset + 2) << at;

    // Each monitor's picture is nearly the largest 16:9 box that fits its
    // half of the switcher.
    SwitcherPanel& switcher = *window.view().switcher();
    const QSizeF half((switcher.width() - 10) / 2.0, switcher.height());
    for (DirectorMonitor* monitor : {switcher.previewMonitor(), switcher.programMonitor()}) {
        const QRectF picture = DirectorMonitor::layout(QRectF(monitor->rect()), monitor->headerHeight()).screen;
        EXPECT_GE(picture.width(), 0.8 * largest16by9(half).width()) << monitor->title().toStdString() << " at " << at;
        EXPECT_NEAR(picture.width() / picture.height(), 16.0 / 9.0, 0.01)
            << monitor->title().toStdString() << " at " << at;
        EXPECT_TRUE(inWindow(switcher).contains(picture.toRect().translated(monitor->mapTo(&window, QPoint(0, 0)))))
            << monitor->title().toStdString() << " at " << at;
    }

    // CUT and FADE are whole, at least their own minimum size, inside the
    // switcher's panel and the window.
    const QRect switcherPanel = inWindow(*window.view().switcherPanel());
    for (QPushButton* button : {switcher.cutButton(), switcher.fadeButton()}) {
        EXPECT_TRUE(button->isVisible()) << button->text().toStdString() << " at " << at;
        EXPECT_GE(button->height(), button->minimumSizeHint().height()) << button->text().toStdString() << " at " << at;
        EXPECT_GE(button->width(), button->minimumSizeHint().width()) << button->text().toStdString() << " at " << at;
        EXPECT_TRUE(switcherPanel.contains(inWindow(*button))) << button->text().toStdString() << " at " << at;
        EXPECT_TRUE(windowRect.contains(inWindow(*button))) << button->text().toStdString() << " at " << at;
    }
    EXPECT_LE(switcherPanel.bottom(), windowRect.bottom()) << at;
}

INSTANTIATE_TEST_SUITE_P(WindowSizes, DirectorLayout,
    ::testing::Values(QSize(1050, 690), QSize(1320, 820), QSize(1920, 1080), QSize(2560, 1440)), [](const auto& info) {
        return QStringLiteral("%1x%2").arg(info.param.width()).arg(info.param.height()).toStdString();
    });

} // namespace
} // namespace orvo
