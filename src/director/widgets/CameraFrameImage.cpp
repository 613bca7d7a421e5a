#include "director/widgets/CameraFrameImage.h"

#include "director/CameraFrameGeometry.h"

#include <QPainter>

#include <algorithm>

namespace orvo {

namespace {
constexpr double bandHeight = 64;
} // namespace

CameraFrameImage::CameraFrameImage(const QImage& image, qint64 rotation, QString declaredAspect)
    : m_image(image), m_rotation(rotation), m_declaredAspect(std::move(declaredAspect))
{ }

void CameraFrameImage::paint(QPainter& painter, const QRectF& area) const
{
    if (m_image.isNull() || area.isEmpty())
        return;
    const CameraFrameGeometry geometry
        = CameraFrameGeometry::compute(CameraFrameGeometry::pixelSize(m_image), m_declaredAspect, m_rotation, area);
    if (geometry.imageRect.isEmpty())
        return;
    painter.save();
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    // Drawn without edge antialiasing and in bands of a few dozen lines:
    // otherwise the raster engine hands the fill to a thread pool and waits
    // for it, which costs the window's thread more time (and twice the CPU)
    // than filling it itself.
    painter.setRenderHint(QPainter::Antialiasing, false);
    for (double top = area.top(); top < area.bottom(); top += bandHeight) {
        painter.save();
        painter.setClipRect(
            QRectF(area.left(), top, area.width(), std::min(bandHeight, area.bottom() - top)), Qt::IntersectClip);
        painter.setTransform(geometry.transform, true);
        painter.drawImage(geometry.imageRect, m_image);
        painter.restore();
    }
    painter.restore();
}

} // namespace orvo
