#pragma once

#include "director/DirectorMonitorModel.h"
#include "ui/Tone.h"

#include <QImage>
#include <QRectF>
#include <QString>
#include <QWidget>

namespace orvo {

class CameraScreen;

// The Preview or Program monitor of the switcher: a header row with the
// title in the monitor's colour, the "REC" badge and the camera's name, and
// under it a black 16:9 screen with the camera's frame (or why there is none)
// outlined in the monitor's colour. Painted by the monitor itself: a new
// frame repaints this monitor only.
class DirectorMonitor : public QWidget {
    Q_OBJECT
public:
    static constexpr double spacing = 6;
    static constexpr double cornerRadius = 9;

    struct Layout {
        QRectF header;
        QRectF screen;
    };
    static Layout layout(const QRectF& bounds, double headerHeight);
    // The height a monitor `width` wide needs to show its whole 16:9 screen.
    static int heightForScreenWidth(int width, double headerHeight);

    DirectorMonitor(QString title, const ui::Tone& color, QWidget* parent = nullptr);

    void setCamera(const QString& camera);
    // The shared frame as the store published it; a null image for none.
    void setImage(const QImage& image);
    void setRotation(qint64 rotation);
    void setAspect(const QString& aspect);
    void setOnline(bool isOnline);
    void setRecording(bool recording);

    QString title() const { return m_title; }
    QString camera() const { return m_camera; }
    const QImage& image() const { return m_image; }
    DirectorMonitorModel model() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    // The header row's height, over the screen.
    double headerHeight() const;

    // The opaque child that shows the frame while there is one.
    CameraScreen* screen() const { return m_screen; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    // Shows or hides the frame's screen after any change.
    void syncScreen();

    QString m_title;
    ui::Tone m_color;
    QString m_camera;
    QImage m_image;
    qint64 m_rotation = 0;
    QString m_aspect = QStringLiteral("16:9");
    bool m_isOnline = false;
    bool m_recording = false;
    CameraScreen* m_screen;
};

} // namespace orvo
