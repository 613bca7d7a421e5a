#pragma once

#include "ui/Tone.h"

#include <QPushButton>

#include <optional>

namespace orvo::ui {

// The colours of a filled button in an accent colour. Enabled: white text on
// the accent. Disabled: a faint tint of the accent behind grey text that
// stays readable on light and dark palettes, so the button still says what
// it would do while plainly being off.
struct ProminentLook {
    QColor fill;
    QColor text;
    QColor outline; // invalid: none

    friend bool operator==(const ProminentLook&, const ProminentLook&) = default;
};

ProminentLook prominentLook(const QColor& accent, const QPalette& palette, bool enabled, bool down);

// A push button whose icon is a symbol image in a tone; the icon follows
// palette changes (light and dark desktops).
class SymbolButton : public QPushButton {
    Q_OBJECT

public:
    SymbolButton(
        const QString& text, const QString& symbolName, QWidget* parent = nullptr, const Tone& tone = Tone::primary());

    QString symbolName() const { return m_symbolName; }
    // A filled button in the accent colour with white text.
    void setProminent(const QColor& accent);
    bool isProminent() const { return m_accent.has_value(); }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void changeEvent(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void applyLook();

    QString m_symbolName;
    Tone m_tone;
    std::optional<QColor> m_accent;
    bool m_applying = false;
};

} // namespace orvo::ui
