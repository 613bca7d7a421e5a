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

void makeProminent(QPushButton* button)
{
    // The shared prominent button, as in the library: the same look on and
    // off. Every Director button is made by makeButton.
    if (auto* symbolButton = qobject_cast<ui::SymbolButton*>(button))
        symbolButton->setProminent(accentColor());
}

void makeLarge(QPushButton* button)
{
    button->setFont(ui::textFont(ui::TextStyle::body, button->font().bold()));
    button->setMinimumHeight(34);
    button->setMinimumWidth(84);
}

} // namespace orvo::director
