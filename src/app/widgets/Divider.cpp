/*
 * Draws a one-pixel line that stretches sideways, its colour taken from the palette at each paint
 * so that it follows theme changes.
 */
#include "app/widgets/Divider.h"

#include "ui/Tone.h"

#include <QPainter>

namespace orvo {

Divider::Divider(QWidget* parent) : QWidget(parent)
{
    setFixedHeight(1);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void Divider::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), ui::Tone::primary().resolve(palette(), 0.12));
}

} // namespace orvo
