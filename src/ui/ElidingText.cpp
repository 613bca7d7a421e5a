/*
 * Builds labels whose text and tooltip are set together, so the two stay in step.
 */
#include "ui/ElidingText.h"

#include "ui/DisplayText.h"

namespace orvo::ui {

TextLabel* elidingLabel(const QString& text, const QFont& font, const Tone& tone)
{
    // Created without a parent: the caller must place it in a widget or delete it.
    auto* label = new TextLabel(QString(), font, tone);
    label->setElideMode(Qt::ElideRight);
    label->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    setElidedText(*label, text);
    return label;
}

void setElidedText(TextLabel& label, const QString& text)
{
    label.setText(oneLine(text));
    label.setToolTip(plainToolTip(text));
}

} // namespace orvo::ui
