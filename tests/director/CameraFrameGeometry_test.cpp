#include "director/CameraFrameGeometry.h"
#include "director/widgets/CameraFrameImage.h"

#include <QPainter>

#include <gtest/gtest.h>

using namespace orvo;

namespace {

// Where the frame's top-left pixel centre and top-right pixel centre land.
struct Corners {
    QPointF topLeft;
    QPointF topRight;
};

Corners corners(const CameraFrameGeometry& g, QSizeF pixels)
{
    return {g.mapFromImage({0, 0}, pixels), g.mapFromImage({pixels.width(), 0}, pixels)};
}

void expectNear(QPointF actual, QPointF expected, const char* what)
{
    EXPECT_NEAR(actual.x(), expected.x(), 1e-9) << what;
    EXPECT_NEAR(actual.y(), expected.y(), 1e-9) << what;
}

// A frame with a distinct colour in each quadrant: red top-left, green
// top-right, blue bottom-left, white bottom-right.
QImage quadrants(int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    QPainter p(&image);
    p.fillRect(0, 0, width / 2, height / 2, Qt::red);
    p.fillRect(width / 2, 0, width - width / 2, height / 2, Qt::green);
    p.fillRect(0, height / 2, width / 2, height - height / 2, Qt::blue);
    p.fillRect(width / 2, height / 2, width - width / 2, height - height / 2, Qt::white);
    return image;
}

QImage render(const QImage& frame, qint64 rotation, const QString& aspect, QSize canvas, QRectF area)
{
    QImage out(canvas, QImage::Format_RGB32);
    out.fill(Qt::black);
    QPainter p(&out);
    CameraFrameImage(frame, rotation, aspect).paint(p, area);
    return out;
}

} // namespace

TEST(CameraFrameGeometry, RotationBoxAndFit)
{
    struct Case {
        const char* what;
        QSizeF pixels;
        QString aspect;
        qint64 advertised;
        QSizeF area;
        qint64 rotation;
        QSizeF box;
        QSizeF fitted;
    };
    const Case cases[] = {
        {"upright landscape", {1280, 720}, "16:9", 0, {320, 180}, 0, {320, 180}, {320, 180}},
        {"letterboxed", {1280, 720}, "16:9", 0, {320, 240}, 0, {320, 240}, {320, 180}},
        {"pillarboxed and enlarged", {64, 64}, "1:1", 0, {320, 180}, 0, {320, 180}, {180, 180}},
        {"portrait frame already upright", {720, 1280}, "9:16", 90, {320, 180}, 0, {320, 180}, {101.25, 180}},
        {"landscape frame of a portrait camera", {1280, 720}, "9:16", 90, {320, 180}, 90, {180, 320}, {180, 101.25}},
        {"portrait frame declared landscape", {720, 1280}, "16:9", 90, {320, 180}, 90, {180, 320}, {180, 320}},
        {"minus a quarter", {720, 1280}, "16:9", -90, {320, 180}, 270, {180, 320}, {180, 320}},
        {"more than a turn", {720, 1280}, "16x9", 450, {320, 180}, 90, {180, 320}, {180, 320}},
        {"half turn keeps the box", {1280, 720}, "16:9", 180, {320, 180}, 180, {320, 180}, {320, 180}},
        {"odd angle keeps the box", {1280, 720}, "16:9", 45, {320, 180}, 45, {320, 180}, {320, 180}},
        {"square frame keeps its turn", {720, 720}, "9:16", 90, {320, 180}, 90, {180, 320}, {180, 180}},
        {"unreadable aspect keeps the turn", {720, 1280}, "auto", 90, {320, 180}, 90, {180, 320}, {180, 320}},
        {"square aspect keeps the turn", {1280, 720}, "1:1", 270, {320, 180}, 270, {180, 320}, {180, 101.25}},
        {"near-square frame keeps the turn", {720.4, 720}, "16:9", 90, {320, 180}, 90, {180, 320}, {180, 179.9}},
    };
    for (const Case& c : cases) {
        const CameraFrameGeometry g
            = CameraFrameGeometry::compute(c.pixels, c.aspect, c.advertised, QRectF(QPointF(10, 20), c.area));
        EXPECT_EQ(g.rotation, c.rotation) << c.what;
        EXPECT_EQ(g.box, c.box) << c.what;
        EXPECT_NEAR(g.imageRect.width(), c.fitted.width(), 0.01) << c.what;
        EXPECT_NEAR(g.imageRect.height(), c.fitted.height(), 0.01) << c.what;
        EXPECT_EQ(g.imageRect.center(), QPointF(0, 0)) << c.what;
    }
}

TEST(CameraFrameGeometry, TurnsClockwiseAboutTheAreaCentre)
{
    const QRectF area(0, 0, 160, 90);
    const QSizeF pixels(160, 90);
    // Upright: corners stay where they are.
    const Corners upright = corners(CameraFrameGeometry::compute(pixels, "16:9", 0, area), pixels);
    expectNear(upright.topLeft, {0, 0}, "upright top-left");
    expectNear(upright.topRight, {160, 0}, "upright top-right");
    // A quarter turn clockwise puts the frame's top edge on the right side,
    // running downwards; the turned box covers the whole 160 x 90 area.
    const CameraFrameGeometry quarter = CameraFrameGeometry::compute(pixels, "9:16", 90, area);
    const Corners turned = corners(quarter, pixels);
    EXPECT_NEAR(turned.topLeft.y(), turned.topRight.y() - quarter.imageRect.width(), 1e-9);
    EXPECT_NEAR(turned.topLeft.x(), turned.topRight.x(), 1e-9);
    EXPECT_GT(turned.topLeft.x(), 80.0) << "the top edge lies on the right";
    EXPECT_EQ(quarter.transform.mapRect(QRectF(QPointF(-45, -80), QSizeF(90, 160))), area);
    // Half a turn: the top-left corner goes to the bottom right.
    const Corners half = corners(CameraFrameGeometry::compute(pixels, "16:9", 180, area), pixels);
    expectNear(half.topLeft, {160, 90}, "half turn top-left");
    expectNear(half.topRight, {0, 90}, "half turn top-right");
}

TEST(CameraFrameGeometry, PixelSizeIsTheImageSize)
{
    QImage hiDpi(40, 20, QImage::Format_RGB32);
    hiDpi.setDevicePixelRatio(2.0);
    EXPECT_EQ(CameraFrameGeometry::pixelSize(hiDpi), QSizeF(40, 20));
    EXPECT_EQ(CameraFrameGeometry::pixelSize(QImage()), QSizeF(0, 0));
    // A frame without a size keeps the advertised turn and draws nothing.
    const CameraFrameGeometry g = CameraFrameGeometry::compute(QSizeF(0, 0), "9:16", 90, QRectF(0, 0, 16, 9));
    EXPECT_EQ(g.rotation, 90);
    EXPECT_TRUE(g.imageRect.isEmpty());
}

TEST(CameraFrameImage, DrawsTheFrameTurnedFittedAndClipped)
{
    const QImage frame = quadrants(32, 18); // landscape 16:9
    const QRectF area(8, 4, 64, 36);
    auto at = [](const QImage& image, int x, int y) { return image.pixelColor(x, y); };

    // Upright: the quadrants keep their places, and nothing spills out.
    const QImage upright = render(frame, 0, "16:9", {80, 44}, area);
    EXPECT_EQ(at(upright, 12, 8), QColor(Qt::red));
    EXPECT_EQ(at(upright, 68, 8), QColor(Qt::green));
    EXPECT_EQ(at(upright, 12, 36), QColor(Qt::blue));
    EXPECT_EQ(at(upright, 68, 36), QColor(Qt::white));
    EXPECT_EQ(at(upright, 4, 20), QColor(Qt::black));
    EXPECT_EQ(at(upright, 76, 20), QColor(Qt::black));

    // A quarter turn clockwise of a landscape frame from a camera declaring
    // portrait: the frame's left edge becomes the top, so red (top-left) is
    // at the top right and blue (bottom-left) at the top left; fitted into
    // the exchanged box it stands 36 high and 20.25 wide in the centre.
    const QImage quarter = render(frame, 90, "9:16", {80, 44}, area);
    EXPECT_EQ(at(quarter, 44, 8), QColor(Qt::red));
    EXPECT_EQ(at(quarter, 35, 8), QColor(Qt::blue));
    EXPECT_EQ(at(quarter, 44, 36), QColor(Qt::green));
    EXPECT_EQ(at(quarter, 35, 36), QColor(Qt::white));
    EXPECT_EQ(at(quarter, 20, 20), QColor(Qt::black)) << "pillarbox";
    EXPECT_EQ(at(quarter, 60, 20), QColor(Qt::black)) << "pillarbox";

    // The same frame from a camera declaring landscape is already upright.
    EXPECT_EQ(render(frame, 90, "16:9", {80, 44}, area), upright);

    // Half a turn swaps the quadrants across the centre.
    const QImage half = render(frame, 180, "16:9", {80, 44}, area);
    EXPECT_EQ(at(half, 12, 8), QColor(Qt::white));
    EXPECT_EQ(at(half, 68, 36), QColor(Qt::red));

    // 45 degrees turns without exchanging the sides; the corners that leave
    // the area are clipped away.
    const QImage tilted = render(frame, 45, "16:9", {80, 44}, area);
    for (int x = 0; x < 80; ++x) {
        EXPECT_EQ(at(tilted, x, 1), QColor(Qt::black)) << x;
        EXPECT_EQ(at(tilted, x, 42), QColor(Qt::black)) << x;
    }
    EXPECT_NE(at(tilted, 40, 22), QColor(Qt::black));
}
