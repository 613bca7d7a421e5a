#pragma once

#include <QImage>
#include <QRectF>
#include <QString>
#include <QWidget>

#include <functional>

class QPainter;

namespace orvo {

// The picture of a tile or monitor: an opaque child that draws the shared
// frame (and what lies over it) inside the region its owner leaves it,
// without the rounded corners and outline the owner draws. Being opaque, a
// new frame repaints this child alone: nothing behind it, nothing around it.
class CameraScreen : public QWidget {
    Q_OBJECT
public:
    // Drawn over the frame, in the screen's own coordinates.
    using Overlay = std::function<void(QPainter& painter, const QRectF& area)>;

    explicit CameraScreen(QWidget* owner);

    // Places the screen over `area` of its owner, leaving out the corners
    // (`cornerRadius`) and an `edge` wide band along the rounded sides. A
    // tile's frame area has its lower corners square: `roundedBottom` false.
    void place(const QRect& area, int cornerRadius, int edge, bool roundedBottom);

    // The shared frame as the store published it; a null image for none.
    void setFrame(const QImage& image, qint64 rotation, const QString& declaredAspect);
    void setOverlay(Overlay overlay);

    const QImage& image() const { return m_image; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QImage m_image;
    qint64 m_rotation = 0;
    QString m_declaredAspect;
    Overlay m_overlay;
};

} // namespace orvo
