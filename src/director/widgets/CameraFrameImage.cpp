#include "director/widgets/CameraFrameImage.h"

#include "director/CameraFrameGeometry.h"

#include <QPainter>

namespace orvo {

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
    painter.setClipRect(area, Qt::IntersectClip);
    painter.setTransform(geometry.transform, true);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(geometry.imageRect, m_image);
    painter.restore();
}

} // namespace orvo
