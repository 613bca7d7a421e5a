#pragma once

#include <QPalette>
#include <QRectF>

class QPainter;

namespace orvo::director {

// The level bar of AudioMeter, drawn into a rectangle of a view that paints
// itself (a camera tile): exactly the meter's height, centred vertically.
void paintAudioMeter(QPainter& painter, const QRectF& rect, double value, const QPalette& palette);

} // namespace orvo::director
