#pragma once

#include "ui/TextLabel.h"

namespace orvo::ui {

// A one-line plain-text label that cuts a text too long for its width with
// an ellipsis; control characters show as spaces, and the whole text is its
// tooltip, never read as markup.
TextLabel* elidingLabel(const QString& text, const QFont& font, const Tone& tone = Tone::primary());

// Shows `text` in an eliding label, tooltip included.
void setElidedText(TextLabel& label, const QString& text);

} // namespace orvo::ui
