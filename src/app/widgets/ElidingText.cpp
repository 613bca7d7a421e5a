/*
 * Builds one-line labels and fills them through one setter, so the first text and every later one
 * passed to it are flattened and given a tooltip alike.
 */
#include "app/widgets/ElidingText.h"

#include "ui/DisplayText.h"

namespace orvo {

ui::TextLabel* elidingLabel(const QString& text, const QFont& font, const ui::Tone& tone)
{
    auto* label = new ui::TextLabel(QString(), font, tone);
    label->setElideMode(Qt::ElideRight);
    label->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    setElidedText(*label, text);
    return label;
}

void setElidedText(ui::TextLabel& label, const QString& text)
{
    label.setText(ui::oneLine(text));
    label.setToolTip(ui::plainToolTip(text));
}

} // namespace orvo
