/*
 * Creates push buttons with optional icons and adjusts their look afterwards. makeButton() keeps
 * the symbol's name on the button as a dynamic property, and makeProminent() reads it back to draw
 * the same icon again in white.
 */
#include "director/widgets/DirectorButtons.h"

#include "director/widgets/DirectorColors.h"
#include "ui/Icons.h"
#include "ui/TextStyle.h"
#include "ui/Tone.h"

#include <QPushButton>

namespace orvo::director {

QPushButton* makeButton(const QString& label, const QString& symbolName, QWidget* parent)
{
    auto* button = new QPushButton(label, parent);
    button->setProperty("symbolName", symbolName);
    if (!symbolName.isEmpty())
        button->setIcon(ui::Icons::icon(symbolName, button->palette().color(QPalette::ButtonText)));
    return button;
}

// The accent shades and the disabled text colour are worked out at the time of the call and
// written into the style sheet as fixed values. The disabled colour is written with its alpha,
// which a plain name() would drop.
void makeProminent(QPushButton* button)
{
    // A solid fill: the style's own button gradient would wash the accent out
    // behind white text.
    const QColor accent = accentColor();
    // A disabled one looks like any disabled button, readable on light and
    // dark windows alike.
    button->setStyleSheet(
        QStringLiteral("QPushButton { background-color: %1; color: white; font-weight: bold;"
                       " border: 1px solid %2; border-radius: 5px; padding: 3px 12px; }"
                       "QPushButton:hover { background-color: %3; }"
                       "QPushButton:pressed { background-color: %2; }"
                       "QPushButton:focus { border: 1px solid %4; }"
                       "QPushButton:disabled { background-color: palette(button);"
                       " color: %5; border: 1px solid palette(mid); }")
            .arg(accent.name(), accent.darker(125).name(), accent.lighter(110).name(), accent.darker(170).name(),
                ui::Tone::secondary().resolve(button->palette()).name(QColor::HexArgb)));
    // A button without an icon stays without one. One with an icon needs the property set by
    // makeButton(), or there is no name to draw from.
    if (!button->icon().isNull())
        button->setIcon(ui::Icons::icon(button->property("symbolName").toString(), Qt::white));
}

// Keeps the boldness the button's font has at the time of the call. The sizes are minimums, so a
// long label or the layout can still make the button larger.
void makeLarge(QPushButton* button)
{
    button->setFont(ui::textFont(ui::TextStyle::body, button->font().bold()));
    button->setMinimumHeight(34);
    button->setMinimumWidth(84);
}

} // namespace orvo::director
