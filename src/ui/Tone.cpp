/*
 * Turns a tone into a concrete colour for a given palette and tells dark palettes from light ones.
 * Fixed tones ignore the palette, while the others start from its window text colour and scale the
 * alpha.
 */
#include "ui/Tone.h"

#include <algorithm>

namespace orvo::ui {

namespace {
// Share of the text colour that the dimmed foreground styles keep.
constexpr double secondaryAlpha = 0.6;
constexpr double tertiaryAlpha = 0.35;
} // namespace

QColor Tone::resolve(const QPalette& palette, double opacity) const
{
    QColor color;
    double alpha = 1.0;
    switch (m_kind) {
    case Kind::fixed:
        color = m_color;
        break;
    case Kind::primary:
        color = palette.color(QPalette::WindowText);
        break;
    case Kind::secondary:
        color = palette.color(QPalette::WindowText);
        alpha = secondaryAlpha;
        break;
    case Kind::tertiary:
        color = palette.color(QPalette::WindowText);
        alpha = tertiaryAlpha;
        break;
    }
    // The three factors multiply: an opaque text colour, secondary, at opacity 0.5 gives 1 * 0.6 *
    // 0.5 = 0.3. Clamping keeps an opacity outside 0...1 from producing an invalid alpha.
    color.setAlphaF(static_cast<float>(std::clamp(color.alphaF() * alpha * opacity, 0.0, 1.0)));
    return color;
}

bool isDark(const QPalette& palette)
{
    // Compares the two colours rather than using a threshold; equal lightness counts as light.
    return palette.color(QPalette::Window).lightnessF() < palette.color(QPalette::WindowText).lightnessF();
}

} // namespace orvo::ui
