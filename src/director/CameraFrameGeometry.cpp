/*
 * Fits a frame into an area in two stages: a scale that sizes a rectangle centred on the origin,
 * then a transform that turns it and moves it onto the area. A point of the frame later runs
 * through the same two stages, so it lands where the painter puts that pixel, provided both calls
 * use the same pixel size.
 */
#include "director/CameraFrameGeometry.h"

#include "model/CameraFrameOrientation.h"

#include <algorithm>

namespace orvo {

CameraFrameGeometry CameraFrameGeometry::compute(
    QSizeF pixelSize, const QString& declaredAspect, qint64 advertisedRotation, const QRectF& area)
{
    CameraFrameGeometry geometry;
    geometry.area = area;
    geometry.rotation = CameraFrameOrientation::effectiveRotation(
        pixelSize.width(), pixelSize.height(), declaredAspect, advertisedRotation);
    const bool quarterTurn = geometry.rotation == 90 || geometry.rotation == 270;
    // With a 90 degree turn a 1600x900 area gives a 900x1600 box; a 1080x1920 frame scales by 5/6
    // to fill it and covers the area once turned.
    geometry.box = quarterTurn ? area.size().transposed() : area.size();

    if (pixelSize.width() > 0 && pixelSize.height() > 0 && !geometry.box.isEmpty()) {
        const double scale
            = std::min(geometry.box.width() / pixelSize.width(), geometry.box.height() / pixelSize.height());
        const QSizeF fitted = pixelSize * scale;
        geometry.imageRect = QRectF(QPointF(-fitted.width() / 2, -fitted.height() / 2), fitted);
    }

    // Screen coordinates grow downwards, so a positive angle turns clockwise.
    geometry.transform.translate(area.center().x(), area.center().y());
    // QTransform applies the operation added last to points first, so the turn happens about the
    // origin before the move. Rotating before translating would swing the frame off the area's
    // centre.
    geometry.transform.rotate(static_cast<qreal>(geometry.rotation));
    return geometry;
}

QSizeF CameraFrameGeometry::pixelSize(const QImage& image)
{
    if (image.width() >= 1 && image.height() >= 1)
        return QSizeF(image.size());
    return image.deviceIndependentSize();
}

QPointF CameraFrameGeometry::mapFromImage(QPointF imagePoint, QSizeF pixelSize) const
{
    // A size with an empty side cannot be divided by, so such a frame answers with the area's
    // centre.
    if (pixelSize.isEmpty())
        return transform.map(imageRect.center());
    const QPointF inBox(imageRect.left() + imagePoint.x() * imageRect.width() / pixelSize.width(),
        imageRect.top() + imagePoint.y() * imageRect.height() / pixelSize.height());
    return transform.map(inBox);
}

} // namespace orvo
