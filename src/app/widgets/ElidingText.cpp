/*
 * Sets up the shared text label to elide on the right and keeps its tooltip equal to the whole
 * text.
 */
#include "app/widgets/ElidingText.h"

namespace orvo {

// The label is created without a parent, so the caller has to place it.
ui::TextLabel* elidingLabel(const QString& text, const QFont& font, const ui::Tone& tone)
{
    auto* label = new ui::TextLabel(text, font, tone);
    label->setElideMode(Qt::ElideRight);
    label->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    label->setToolTip(text);
    return label;
}

void setElidedText(ui::TextLabel& label, const QString& text)
{
    label.setText(text);
    label.setToolTip(text);
}

} // namespace orvo
