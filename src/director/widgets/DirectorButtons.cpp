#include "director/widgets/DirectorButtons.h"

#include "director/widgets/DirectorColors.h"
#include "ui/Icons.h"
#include "ui/TextStyle.h"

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

void makeProminent(QPushButton* button)
{
    QPalette palette = button->palette();
    const QColor accent = accentColor();
    for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive}) {
        palette.setColor(group, QPalette::Button, accent);
        palette.setColor(group, QPalette::ButtonText, Qt::white);
    }
    QColor disabled = accent;
    disabled.setAlphaF(0.35f);
    palette.setColor(QPalette::Disabled, QPalette::Button, disabled);
    palette.setColor(QPalette::Disabled, QPalette::ButtonText, QColor(255, 255, 255, 150));
    button->setPalette(palette);
    QFont font = button->font();
    font.setBold(true);
    button->setFont(font);
    if (!button->icon().isNull())
        button->setIcon(ui::Icons::icon(button->property("symbolName").toString(), Qt::white));
}

void makeLarge(QPushButton* button)
{
    button->setFont(ui::textFont(ui::TextStyle::body, button->font().bold()));
    button->setMinimumHeight(34);
    button->setMinimumWidth(84);
}

} // namespace orvo::director
