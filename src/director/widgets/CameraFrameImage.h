#pragma once

#include <QImage>
#include <QRectF>
#include <QString>

class QPainter;

namespace orvo {

// Draws one decoded preview frame into a rectangle, turned upright as the
// camera asks and fitted, clipped to the rectangle. The shared frame is
// drawn as it is: scaling and turning are painter transforms, never a new
// image.
class CameraFrameImage {
public:
    CameraFrameImage(const QImage& image, qint64 rotation, QString declaredAspect);

    void paint(QPainter& painter, const QRectF& area) const;

private:
    const QImage& m_image;
    qint64 m_rotation;
    QString m_declaredAspect;
};

} // namespace orvo
