/*
 * Supplies the background colours and shapes that widgets paint beneath their content. Colours are
 * derived from the palette passed in, and the capsule is a rounded surface with a computed radius,
 * so all filling and stroking happens in one function.
 */
#include "ui/Surfaces.h"

#include "ui/Tone.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>

namespace orvo::ui {

QColor materialColor(Material material, const QPalette& palette)
{
    QColor color = palette.color(material == Material::regular ? QPalette::Base : QPalette::Window);
    // On a dark palette the base colour is darker than the window; a panel
    // should lift off the window there as it does on a light one.
    if (material == Material::regular && isDark(palette))
        color = palette.color(QPalette::Window).lighter(130);
    // Set after the colour is chosen, so it replaces any alpha the palette colour carries.
    color.setAlphaF(material == Material::regular ? 0.72f : 0.85f);
    return color;
}

QColor outlineColor(const QPalette& palette)
{
    QColor color = isDark(palette) ? QColor(255, 255, 255) : QColor(0, 0, 0);
    color.setAlphaF(0.08f);
    return color;
}

void paintRoundedSurface(
    QPainter& painter, const QRectF& rect, double radius, const QColor& fill, const QColor& outline)
{
    // Paired with restore() below, so the caller's pen, brush and render hints survive the call.
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(fill);
    painter.drawRoundedRect(rect, radius, radius);
    if (outline.isValid()) {
        painter.setBrush(Qt::NoBrush);
        painter.setPen(QPen(outline, 1.0));
        // A pen of width 1 is centred on its path. On a rect from 0 to 100 the path runs from 0.5
        // to 99.5, which keeps the stroke inside. The radius shrinks by the same half, 12 to 11.5,
        // and stops at 0.
        const QRectF inner = rect.adjusted(0.5, 0.5, -0.5, -0.5);
        painter.drawRoundedRect(inner, std::max(0.0, radius - 0.5), std::max(0.0, radius - 0.5));
    }
    painter.restore();
}

void paintCapsule(QPainter& painter, const QRectF& rect, const QColor& fill)
{
    // Half the shorter side makes the ends semicircles: 62 by 24 gives a radius of 12.
    const double radius = std::min(rect.width(), rect.height()) / 2.0;
    paintRoundedSurface(painter, rect, radius, fill);
}

} // namespace orvo::ui
