/*
 * Makes the Director's symbol buttons, plain or filled with the accent colour, and enlarges
 * existing ones on request.
 */
#include "director/widgets/DirectorButtons.h"

#include "director/widgets/DirectorColors.h"
#include "ui/SymbolButton.h"
#include "ui/TextStyle.h"

#include <QPushButton>

namespace orvo::director {

QPushButton* makeButton(const QString& label, const QString& symbolName, QWidget* parent)
{
    return new ui::SymbolButton(label, symbolName, parent);
}

QPushButton* makeProminentButton(const QString& label, const QString& symbolName, QWidget* parent)
{
    auto* button = new ui::SymbolButton(label, symbolName, parent);
    button->setProminent(accentColor());
    return button;
}

void makeLarge(QPushButton* button)
{
    // Only the bold flag survives from the old font, so set boldness before this call; other font
    // changes are replaced.
    button->setFont(ui::textFont(ui::TextStyle::body, button->font().bold()));
    button->setMinimumHeight(34);
    button->setMinimumWidth(84);
}

} // namespace orvo::director
