#pragma once

#include "ui/Tone.h"

#include <QPushButton>

#include <optional>

namespace orvo {

// A push button whose icon is a symbol image in a tone; the icon follows
// palette changes (light and dark desktops).
class SymbolButton : public QPushButton {
    Q_OBJECT

public:
    SymbolButton(const QString& text, const QString& symbolName, QWidget* parent = nullptr,
        const ui::Tone& tone = ui::Tone::primary());

    QString symbolName() const { return m_symbolName; }
    // A filled button in the accent colour with white text.
    void setProminent(const QColor& accent);

protected:
    void changeEvent(QEvent* event) override;

private:
    void applyLook();

    QString m_symbolName;
    ui::Tone m_tone;
    std::optional<QColor> m_accent;
    bool m_applying = false;
};

} // namespace orvo
