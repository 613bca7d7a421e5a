#pragma once

#include "director/DirectorTone.h"
#include "ui/Tone.h"

#include <QColor>
#include <QPalette>

namespace orvo::director {

// The window's accent: sRGB (0.12, 0.78, 0.48).
QColor accentColor();

ui::Tone uiTone(DirectorTone tone);

// A stroke on `palette`. The hairlines "white at 8 %" vanish on a light
// window, so there they are drawn in black at the same opacity.
QColor strokeColor(const DirectorStroke& stroke, const QPalette& palette);

// Text and symbols drawn on a black screen (a tile's frame area, a monitor)
// read light whatever the window's palette.
const QPalette& screenPalette();

} // namespace orvo::director
