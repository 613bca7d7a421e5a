#pragma once

#include <QColor>
#include <QPalette>

namespace orvo::ui {

// A colour as the views name it: one of the fixed colours (exact values that
// look the same on every desktop), or a foreground style that follows the
// running palette (primary, secondary and tertiary text). View models return
// tones; widgets resolve them against their palette when they draw.
class Tone {
public:
    enum class Kind { fixed, primary, secondary, tertiary };

    Tone(const QColor& color) // NOLINT: a plain colour is a tone
        : m_kind(Kind::fixed), m_color(color)
    { }

    static Tone primary() { return Tone(Kind::primary); }
    static Tone secondary() { return Tone(Kind::secondary); }
    static Tone tertiary() { return Tone(Kind::tertiary); }

    static Tone red() { return QColor(255, 59, 48); }
    static Tone orange() { return QColor(255, 149, 0); }
    static Tone yellow() { return QColor(255, 204, 0); }
    static Tone green() { return QColor(52, 199, 89); }
    static Tone gray() { return QColor(142, 142, 147); }
    static Tone white() { return QColor(255, 255, 255); }
    static Tone black() { return QColor(0, 0, 0); }

    Kind kind() const { return m_kind; }
    // The colour on `palette`; `opacity` (0...1) multiplies the colour's own alpha.
    QColor resolve(const QPalette& palette, double opacity = 1.0) const;

    friend bool operator==(const Tone&, const Tone&) = default;

private:
    explicit Tone(Kind kind) : m_kind(kind) { }

    Kind m_kind;
    QColor m_color;
};

// True when the palette draws light text on a dark window.
bool isDark(const QPalette& palette);

} // namespace orvo::ui
