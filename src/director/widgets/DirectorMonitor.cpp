/*
 * Draws a titled monitor: a header line above a 16:9 screen that shows a camera's picture or a
 * placeholder. The setters ignore unchanged values, store new ones and request a repaint where
 * needed; those that affect the picture then call syncScreen(), which brings the child screen in
 * line with the model. layout() serves both the painting and the placing of that child, so the two
 * stay aligned.
 */
#include "director/widgets/DirectorMonitor.h"

#include "director/widgets/CameraFrameImage.h"
#include "director/widgets/CameraRecordingBadge.h"
#include "director/widgets/CameraScreen.h"
#include "director/widgets/DirectorColors.h"
#include "director/widgets/DirectorPainting.h"
#include "ui/TextStyle.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace orvo {

namespace {
constexpr double aspect = 16.0 / 9.0;
constexpr double outlineWidth = 2;
constexpr int symbolSize = 28;
constexpr double placeholderSpacing = 5;
constexpr double headerSpacing = 8;
} // namespace

DirectorMonitor::Layout DirectorMonitor::layout(const QRectF& bounds, double headerHeight)
{
    // The header and the gap are taken off first, and the screen is fitted into the rest. With 200
    // pixels of room in a width of 400 the screen becomes 355 x 200. With 300 of room it is 400 x
    // 225, and the 75 left over move header and screen down together by 38.
    const double room = std::max(0.0, bounds.height() - headerHeight - spacing);
    const double width = std::floor(std::min(bounds.width(), room * aspect));
    const QSizeF screen(width, std::round(width / aspect));
    // Header and screen stand together in the middle, the header as wide as
    // the screen, so that a title never drifts away from its picture. Whole
    // pixels, so that the opaque screen covers exactly the screen.
    const double top = std::round(bounds.top() + (room - screen.height()) / 2);
    const double left = std::round(bounds.center().x() - screen.width() / 2);
    Layout parts;
    parts.header = QRectF(left, top, screen.width(), headerHeight);
    parts.screen = QRectF(QPointF(left, top + headerHeight + spacing), screen);
    return parts;
}

int DirectorMonitor::heightForScreenWidth(int width, double headerHeight)
{
    // Rounds the screen height as layout() does and then rounds the sum up, so a fractional header
    // height does not cost the screen a pixel. A width of 320 needs 180 plus header and gap.
    return static_cast<int>(std::ceil(headerHeight + spacing + std::round(width / aspect)));
}

DirectorMonitor::DirectorMonitor(QString title, const ui::Tone& color, QWidget* parent)
    : QWidget(parent), m_title(std::move(title)), m_color(color)
{
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    setAccessibleName(m_title);
    m_screen = new CameraScreen(this);
}

void DirectorMonitor::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    m_screen->place(layout(QRectF(rect()), headerHeight()).screen.toRect(), static_cast<int>(cornerRadius),
        static_cast<int>(outlineWidth), true);
}

// Works from model(), so a setter must store its new value before calling it. When no frame is to
// show, the child gets a null image and is hidden, while m_image is kept for when the frame may
// show again.
void DirectorMonitor::syncScreen()
{
    const bool shows = model().showsFrame;
    m_screen->setFrame(shows ? m_image : QImage(), m_rotation, m_aspect);
    m_screen->setVisible(shows);
}

void DirectorMonitor::setCamera(const QString& camera)
{
    if (camera == m_camera)
        return;
    m_camera = camera;
    // The camera name appears only in the header, so the child screen needs no sync.
    update();
}

void DirectorMonitor::setImage(const QImage& image)
{
    // Equal cache keys mean the same shared pixels, so a frame published twice is dropped here, as
    // is null after null.
    if (image.cacheKey() == m_image.cacheKey())
        return;
    // Must be read before m_image is replaced. The full update below then runs only when a picture
    // appears or disappears.
    const bool hadImage = !m_image.isNull();
    m_image = image;
    // A new frame in place of the last one repaints the opaque screen only.
    if (hadImage != !image.isNull())
        update();
    syncScreen();
}

void DirectorMonitor::setRotation(qint64 rotation)
{
    if (rotation == m_rotation)
        return;
    m_rotation = rotation;
    update();
    syncScreen();
}

void DirectorMonitor::setAspect(const QString& aspectText)
{
    if (aspectText == m_aspect)
        return;
    m_aspect = aspectText;
    update();
    syncScreen();
}

void DirectorMonitor::setOnline(bool isOnline)
{
    if (isOnline == m_isOnline)
        return;
    m_isOnline = isOnline;
    update();
    syncScreen();
}

void DirectorMonitor::setRecording(bool recording)
{
    if (recording == m_recording)
        return;
    m_recording = recording;
    update();
    syncScreen();
}

DirectorMonitorModel DirectorMonitor::model() const
{
    return DirectorMonitorModel::make(m_isOnline, !m_image.isNull(), m_recording);
}

double DirectorMonitor::headerHeight() const
{
    // The badge counts even while it is hidden, so the screen does not move when recording starts
    // or stops.
    return std::max(
        QFontMetricsF(ui::textFont(ui::TextStyle::caption, true)).height(), CameraRecordingBadge::badgeSize().height());
}

QSize DirectorMonitor::sizeHint() const
{
    // A width of 400 gives a screen 225 high; the minimum of 160 below gives 90.
    return QSize(400, static_cast<int>(400 / aspect + headerHeight() + spacing));
}

QSize DirectorMonitor::minimumSizeHint() const
{
    return QSize(160, static_cast<int>(160 / aspect + headerHeight() + spacing));
}

void DirectorMonitor::paintEvent(QPaintEvent*)
{
    const DirectorMonitorModel monitor = model();
    const Layout parts = layout(QRectF(rect()), headerHeight());
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);

    // Header: title, badge, flexible space, camera name.
    const QFont titleFont = ui::textFont(ui::TextStyle::caption, true);
    const QFont cameraFont = ui::textFont(ui::TextStyle::caption);
    const QRectF header = parts.header;
    double x = header.left();
    // The title may use at most half the header, which leaves room for the badge and the camera
    // name. x advances by the width returned, so the badge follows the text and not the reserved
    // half.
    x += director::paintFittedText(painter, QRectF(x, header.top(), header.width() / 2, header.height()), m_title,
        titleFont, m_color.resolve(palette()), Qt::AlignLeft | Qt::AlignVCenter);
    if (monitor.showsRecordingBadge) {
        const QSizeF badge = CameraRecordingBadge::badgeSize();
        x += headerSpacing;
        CameraRecordingBadge::paint(painter, QPointF(x, header.center().y() - badge.height() / 2));
        x += badge.width();
    }
    // The camera name gets whatever lies to the right of title and badge, less one gap, and never
    // a negative width.
    const double cameraRoom = std::max(0.0, header.right() - x - headerSpacing);
    director::paintFittedText(painter, QRectF(header.right() - cameraRoom, header.top(), cameraRoom, header.height()),
        m_camera, cameraFont, ui::Tone::secondary().resolve(palette()), Qt::AlignRight | Qt::AlignVCenter);

    // The header is already painted by now, so it still shows when there is no room for the
    // screen.
    if (parts.screen.isEmpty())
        return;
    QPainterPath screen;
    screen.addRoundedRect(parts.screen, cornerRadius, cornerRadius);
    painter.fillPath(screen, Qt::black);
    if (monitor.showsFrame) {
        painter.save();
        painter.setClipPath(screen);
        CameraFrameImage(m_image, m_rotation, m_aspect).paint(painter, parts.screen);
        painter.restore();
    } else {
        const QColor secondary = ui::Tone::secondary().resolve(director::screenPalette());
        const QFont offlineFont = ui::textFont(ui::TextStyle::caption2, true);
        const double textHeight = monitor.placeholderText.isEmpty() ? 0 : QFontMetricsF(offlineFont).height();
        const double columnHeight = symbolSize + (textHeight > 0 ? placeholderSpacing + textHeight : 0);
        const double top = parts.screen.center().y() - columnHeight / 2;
        director::paintSymbol(painter, QRectF(parts.screen.left(), top, parts.screen.width(), symbolSize),
            monitor.placeholderSymbol, symbolSize, secondary);
        if (textHeight > 0)
            director::paintFittedText(painter,
                QRectF(parts.screen.left(), top + symbolSize + placeholderSpacing, parts.screen.width(), textHeight),
                monitor.placeholderText, offlineFont, secondary, Qt::AlignCenter);
    }
    painter.setPen(QPen(m_color.resolve(palette(), 0.65), outlineWidth));
    painter.setBrush(Qt::NoBrush);
    // Half of the 2 pixel stroke would fall outside the screen if drawn on its edge, so the path
    // moves in by 1 and the corner radius shrinks by the same amount.
    const double half = outlineWidth / 2;
    painter.drawRoundedRect(parts.screen.adjusted(half, half, -half, -half), cornerRadius - half, cornerRadius - half);
}

} // namespace orvo
