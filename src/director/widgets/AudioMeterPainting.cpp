/*
 * Draws the bar with AudioMeter's own constants, fill width and tone, so a change to those reaches
 * both.
 */
#include "director/widgets/AudioMeterPainting.h"

#include "director/widgets/AudioMeter.h"
#include "ui/Surfaces.h"

#include <QPainter>

namespace orvo::director {

void paintAudioMeter(QPainter& painter, const QRectF& rect, double value, const QPalette& palette)
{
    // In a rectangle with top 10 and height 15 the centre is 17.5, so the 5 high track starts at
    // 15.
    const QRectF track(rect.left(), rect.center().y() - AudioMeter::height / 2.0, rect.width(), AudioMeter::height);
    ui::paintCapsule(painter, track, ui::Tone::secondary().resolve(palette, AudioMeter::trackOpacity));
    const double fill = AudioMeter::fillWidth(value, track.width());
    if (fill > 0)
        ui::paintCapsule(painter, QRectF(track.topLeft(), QSizeF(fill, track.height())),
            AudioMeter::fillTone(value).resolve(palette));
}

} // namespace orvo::director
