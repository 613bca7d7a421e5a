#pragma once

#include <QPalette>
#include <QString>

class QWidget;

namespace orvo::test {

enum class Appearance { light, dark };

// The Fusion style's own light palette, or a dark one of the same make.
QPalette fusionPalette(Appearance appearance);

// Switches the application to the Fusion style with that palette.
void useFusion(Appearance appearance);

// "light" or "dark", for file names.
QString appearanceName(Appearance appearance);

// Lays out and shows `widget` offscreen at `size` (its size hint when empty),
// then writes widget.grab() to <build>/screenshots/<name>.png for review.
// Returns the file's path.
QString saveScreenshot(QWidget& widget, const QString& name, QSize size = QSize());

} // namespace orvo::test
