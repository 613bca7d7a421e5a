#pragma once

#include <QPalette>
#include <QString>

namespace orvo::windowshots {

enum class Appearance { light, dark };

// The Fusion style's own light palette, or a dark one of the same make.
QPalette fusionPalette(Appearance appearance);

// "light" or "dark", for file names.
QString appearanceName(Appearance appearance);

} // namespace orvo::windowshots
