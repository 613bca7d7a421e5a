#pragma once

#include "ui/TextLabel.h"

namespace orvo {

// A one-line plain-text label that cuts a text too long for its width with
// an ellipsis; control characters show as spaces, and the whole text is its
// tooltip, never read as markup.
ui::TextLabel* elidingLabel(const QString& text, const QFont& font, const ui::Tone& tone = ui::Tone::primary());

// Shows `text` in an eliding label, tooltip included.
void setElidedText(ui::TextLabel& label, const QString& text);

} // namespace orvo
