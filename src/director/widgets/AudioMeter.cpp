/*
 * Paints a level bar from one dB value. setValue stores the value and schedules a repaint, and
 * paintEvent then works out width and colour afresh. Both calculations are static, so code that
 * paints its own view can draw the same bar without a widget.
 */
#include "director/widgets/AudioMeter.h"

#include "ui/Surfaces.h"

#include <QPainter>

#include <cmath>

namespace orvo {

AudioMeter::AudioMeter(double value, QWidget* parent) : QWidget(parent), m_value(value)
{
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setFixedHeight(height);
    setMinimumWidth(minimumWidth);
    // Clicks pass through to the widget underneath.
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void AudioMeter::setValue(double value)
{
    // Compare bit patterns loosely: NaN never equals itself, so a NaN stays put.
    if (value == m_value || (std::isnan(value) && std::isnan(m_value)))
        return;
    m_value = value;
    update();
}

ui::Tone AudioMeter::fillTone(double value)
{
    switch (director::meterColor(value)) {
    case director::MeterColor::red:
        return ui::Tone::red();
    case director::MeterColor::yellow:
        return ui::Tone::yellow();
    case director::MeterColor::green:
        return ui::Tone::green();
    }
    // An enum can hold a value outside the cases above, which would otherwise leave the function
    // without a return value.
    return ui::Tone::green();
}

double AudioMeter::fillWidth(double value, double width)
{
    return width * director::meterFraction(value);
}

void AudioMeter::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const QRectF track(0, 0, width(), height);
    ui::paintCapsule(painter, track, ui::Tone::secondary().resolve(palette(), trackOpacity));
    const double fill = fillWidth(m_value, width());
    // With no width to fill, the track alone is drawn.
    if (fill > 0)
        ui::paintCapsule(painter, QRectF(0, 0, fill, height), fillTone(m_value).resolve(palette()));
}

} // namespace orvo
