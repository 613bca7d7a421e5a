#pragma once

#include "app/ViewTone.h"
#include "ui/Tone.h"

namespace orvo {

// The shared views' colour for a view model's tone.
ui::Tone uiTone(ViewTone tone);

// The accent colour of the library window's controls.
QColor libraryAccentColor();

} // namespace orvo
