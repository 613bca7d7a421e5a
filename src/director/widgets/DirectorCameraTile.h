#pragma once

#include "director/CameraTileModel.h"
#include "model/Clock.h"
#include "model/LiveCamera.h"

#include <QAbstractButton>
#include <QImage>
#include <QRectF>

#include <optional>

namespace orvo {

class CameraScreen;

// One camera of the camera wall: its latest frame (or why there is none)
// with a label chip over it, and a status bar with meter, level, battery and
// quality. The whole tile is one button without chrome; a click anywhere
// emits clicked(). Everything is painted by the tile itself, so a new frame
// repaints this tile only and never lays anything out again.
class DirectorCameraTile : public QAbstractButton {
    Q_OBJECT
public:
    static constexpr double statusBarHeight = 25;
    static constexpr double cornerRadius = 10;

    // The parts of a tile drawn into `bounds`: the frame area kept at 16:9
    // and fitted with the status bar under it, centred.
    struct Layout {
        QRectF tile;
        QRectF frame;
        QRectF statusBar;
    };
    static Layout layout(const QRectF& bounds);
    // Size hints shared with the empty slots, so that all four slots of the
    // wall ask for the same room.
    static QSize preferredSize();
    static QSize smallestSize();

    explicit DirectorCameraTile(Clock clock, QWidget* parent = nullptr);

    void setCamera(const LiveCamera& camera);
    // The shared frame as the store published it; a null image for none.
    void setImage(const QImage& image);
    void setPreviewError(const std::optional<QString>& error);
    void setRoles(bool isPreview, bool isProgram);
    // Repaints what the passing of time changed (a camera falling silent).
    void refresh();

    const LiveCamera& camera() const { return m_camera; }
    const QImage& image() const { return m_image; }
    // What the tile shows now.
    CameraTileModel model() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

    // The opaque child that shows the frame while there is one.
    CameraScreen* screen() const { return m_screen; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool hitButton(const QPoint& pos) const override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    void paintFrameArea(QPainter& painter, const QRectF& frame, const CameraTileModel& tile) const;
    static void paintChip(QPainter& painter, const QRectF& frame, const CameraTileModel& tile);
    void paintStatusBar(QPainter& painter, const QRectF& bar, const CameraTileModel& tile) const;
    // In the coordinates of a child placed at `origin`.
    void paintFocusRing(QPainter& painter, const QPointF& origin) const;

    Clock m_clock;
    LiveCamera m_camera;
    QImage m_image;
    std::optional<QString> m_previewError;
    bool m_isPreview = false;
    bool m_isProgram = false;
    // What the tile showed after its last change.
    CameraTileModel m_shown;
    CameraScreen* m_screen;
};

} // namespace orvo
