#pragma once

#include <QString>

class QPushButton;
class QWidget;

namespace orvo::director {

// A push button with an optional symbol before its label.
QPushButton* makeButton(const QString& label, const QString& symbolName, QWidget* parent);

// The same in the prominent (filled) look: the window's accent behind white
// text, as in the library.
QPushButton* makeProminentButton(const QString& label, const QString& symbolName, QWidget* parent);

// The large control size of the switcher's CUT and FADE.
void makeLarge(QPushButton* button);

} // namespace orvo::director
