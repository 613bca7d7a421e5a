#pragma once

#include <QColor>
#include <QPalette>
#include <QRectF>

class QPainter;

namespace orvo::ui {

// The translucent materials of the views, drawn as the palette's own
// background colours at partial alpha (no blur).
enum class Material {
    regular, // panels and cards
    bar, // header and bar strips
};

QColor materialColor(Material material, const QPalette& palette);

// The thin outline of panels: white at 8 % on a dark palette. On a light
// palette white would vanish, so there it is black at the same opacity.
QColor outlineColor(const QPalette& palette);

// Fills a rounded rectangle with a material and, when `outlined`, strokes its
// 1-pixel outline inside the rectangle.
void paintRoundedSurface(
    QPainter& painter, const QRectF& rect, double radius, const QColor& fill, const QColor& outline = QColor());

// A capsule: a rounded rectangle whose ends are fully round.
void paintCapsule(QPainter& painter, const QRectF& rect, const QColor& fill);

} // namespace orvo::ui
