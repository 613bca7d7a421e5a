/*
 * Shows one frame under an optional overlay, masked to the area its owner leaves it. The setters
 * store what they are given and request a repaint, and paintEvent lays down black, the frame and
 * the overlay in that order.
 */
#include "director/widgets/CameraScreen.h"

#include "director/widgets/CameraFrameImage.h"

#include <QPaintEvent>
#include <QPainter>
#include <QRegion>

namespace orvo {

CameraScreen::CameraScreen(QWidget* owner) : QWidget(owner)
{
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAttribute(Qt::WA_NoSystemBackground);
    // Clicks go to the tile underneath.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    hide();
}

void CameraScreen::place(const QRect& area, int cornerRadius, int edge, bool roundedBottom)
{
    setGeometry(area);
    const QRect local(QPoint(0, 0), area.size());
    const int bottom = roundedBottom ? cornerRadius : 0;
    const int bottomEdge = roundedBottom ? edge : 0;
    // Two overlapping rectangles leave out a square at each rounded corner. For an area of 100 by
    // 60 with radius 8, edge 1 and a rounded bottom they measure 98 by 44 and 84 by 58.
    setMask(QRegion(local.adjusted(edge, cornerRadius, -edge, -bottom))
        + QRegion(local.adjusted(cornerRadius, edge, -cornerRadius, -bottomEdge)));
}

void CameraScreen::setFrame(const QImage& image, qint64 rotation, const QString& declaredAspect)
{
    // The cache key identifies the image data, so a repeated frame is recognised without comparing
    // pixels.
    if (image.cacheKey() == m_image.cacheKey() && rotation == m_rotation && declaredAspect == m_declaredAspect)
        return;
    m_image = image;
    m_rotation = rotation;
    m_declaredAspect = declaredAspect;
    update();
}

void CameraScreen::setOverlay(Overlay overlay)
{
    m_overlay = std::move(overlay);
    update();
}

void CameraScreen::paintEvent(QPaintEvent* event)
{
    QPainter painter(this);
    // Qt clears nothing behind an opaque widget, so black has to cover whatever the frame does not
    // reach.
    painter.fillRect(event->rect(), Qt::black);
    const QRectF area(rect());
    if (!m_image.isNull())
        CameraFrameImage(m_image, m_rotation, m_declaredAspect).paint(painter, area);
    if (m_overlay) {
        painter.setRenderHint(QPainter::Antialiasing);
        m_overlay(painter, area);
    }
}

} // namespace orvo
