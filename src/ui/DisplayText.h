#pragma once

#include <QString>

namespace orvo::ui {

// `text` for a one-line place: every control character and line or paragraph
// separator becomes a space, so that a name with a line break reads as one
// line and the label or row holds what it shows.
QString oneLine(const QString& text);

// `text` for a wrapping place: a dot between two letters or digits ("H.264",
// "4.5", "timeline.fcpxml") joins them, so that no line ends inside such a
// word. The joiner is invisible.
QString joinedAtDots(const QString& text);

// A tooltip that shows `text` literally: escaped inside a paragraph, so that
// Qt reads it as rich text with no markup of the text's own. Empty for an
// empty text (no tooltip).
QString plainToolTip(const QString& text);

} // namespace orvo::ui
