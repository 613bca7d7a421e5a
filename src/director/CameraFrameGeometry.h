#pragma once

#include <QImage>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <QTransform>

namespace orvo {

// Where a decoded preview frame lands when it is drawn into an area: turned
// upright as its camera asks, fitted and centred. The frame itself is never
// scaled or turned into a new image; the painter applies `transform`.
struct CameraFrameGeometry {
    // The clockwise turn actually applied, 0...359: the advertised rotation,
    // less a quarter turn the frame already carries.
    qint64 rotation = 0;
    // The box the frame is fitted into before the turn: the area, with its
    // sides exchanged for a quarter turn.
    QSizeF box;
    // The fitted frame in box coordinates, the box centred on the origin.
    QRectF imageRect;
    // Box coordinates to area coordinates: the turn about the box centre,
    // then the move onto the area's centre. Drawing is clipped to `area`.
    QTransform transform;
    QRectF area;

    // `pixelSize` is the decoded frame's size in pixels.
    static CameraFrameGeometry compute(
        QSizeF pixelSize, const QString& declaredAspect, qint64 advertisedRotation, const QRectF& area);

    // The frame's size in pixels, or its device-independent size when it has
    // no usable pixel size.
    static QSizeF pixelSize(const QImage& image);

    // Where a point of the frame (pixel coordinates) ends up in the area.
    QPointF mapFromImage(QPointF imagePoint, QSizeF pixelSize) const;
};

} // namespace orvo
