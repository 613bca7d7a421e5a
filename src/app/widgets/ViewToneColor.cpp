/*
 * Maps the tones of view models to those of the shared views and defines the library accent.
 */
#include "app/widgets/ViewToneColor.h"

namespace orvo {

ui::Tone uiTone(ViewTone tone)
{
    switch (tone) {
    case ViewTone::primary:
        return ui::Tone::primary();
    case ViewTone::secondary:
        return ui::Tone::secondary();
    case ViewTone::green:
        return ui::Tone::green();
    case ViewTone::orange:
        return ui::Tone::orange();
    case ViewTone::red:
        return ui::Tone::red();
    }
    // Reached only by a value outside the enumeration; it gives that path a result too.
    return ui::Tone::primary();
}

QColor libraryAccentColor()
{
    return QColor::fromRgbF(0.15f, 0.78f, 0.48f, 1.0f);
}

} // namespace orvo
