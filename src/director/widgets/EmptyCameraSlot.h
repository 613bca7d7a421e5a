#pragma once

#include <QRectF>
#include <QWidget>

namespace orvo {

// A wall slot without a camera, laid out like a tile but not clickable:
// "CAM n" and "Waiting" on a dimmed frame area, "No camera" under it.
class EmptyCameraSlot : public QWidget {
    Q_OBJECT
public:
    explicit EmptyCameraSlot(int number, QWidget* parent = nullptr);

    void setNumber(int number);
    int number() const { return m_number; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    int m_number;
};

} // namespace orvo
