#pragma once

#include <QSizeF>
#include <QWidget>

class QPainter;

namespace orvo {

// The red "REC" mark of a recording camera: bold caption-2 text in red,
// inset 5 at the sides and 2 above and below, on red at 15 % in a rounded
// rectangle of radius 4.
class CameraRecordingBadge : public QWidget {
    Q_OBJECT
public:
    explicit CameraRecordingBadge(QWidget* parent = nullptr);

    // For views that draw the badge themselves.
    static QSizeF badgeSize();
    static void paint(QPainter& painter, const QPointF& topLeft);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;
};

} // namespace orvo
