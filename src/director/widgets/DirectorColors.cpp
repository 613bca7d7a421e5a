/*
 * Turns the director's tones and strokes into colours for painting. A tone is first mapped to a
 * ui::Tone and becomes a colour only when resolved against a palette.
 */
#include "director/widgets/DirectorColors.h"

#include "ui/Surfaces.h"

namespace orvo::director {

QColor accentColor()
{
    return QColor::fromRgbF(0.12f, 0.78f, 0.48f, 1.0f);
}

// There is no default label, so a compiler can warn about a tone without a case. A value outside
// the enumerators falls through to primary.
ui::Tone uiTone(DirectorTone tone)
{
    switch (tone) {
    case DirectorTone::green:
        return ui::Tone::green();
    case DirectorTone::red:
        return ui::Tone::red();
    case DirectorTone::orange:
        return ui::Tone::orange();
    case DirectorTone::gray:
        return ui::Tone::gray();
    case DirectorTone::white:
        return ui::Tone::white();
    case DirectorTone::secondary:
        return ui::Tone::secondary();
    case DirectorTone::tertiary:
        return ui::Tone::tertiary();
    }
    return ui::Tone::primary();
}

QColor strokeColor(const DirectorStroke& stroke, const QPalette& palette)
{
    // Only white is replaced; other tones are resolved against the palette at the stroke's
    // opacity.
    if (stroke.tone == DirectorTone::white && !ui::isDark(palette)) {
        QColor color(0, 0, 0);
        color.setAlphaF(static_cast<float>(stroke.opacity));
        return color;
    }
    return uiTone(stroke.tone).resolve(palette, stroke.opacity);
}

const QPalette& screenPalette()
{
    // Built on the first call and shared afterwards, so the returned reference stays valid. Roles
    // not set here keep the default palette's colours.
    static const QPalette palette = [] {
        QPalette p;
        p.setColor(QPalette::Window, Qt::black);
        p.setColor(QPalette::WindowText, Qt::white);
        p.setColor(QPalette::Base, Qt::black);
        p.setColor(QPalette::Text, Qt::white);
        return p;
    }();
    return palette;
}

} // namespace orvo::director
