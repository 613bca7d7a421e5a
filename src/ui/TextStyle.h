#pragma once

#include <QFont>

namespace orvo::ui {

// The standard text styles the views name, in logical pixels.
enum class TextStyle {
    caption2, // 10
    caption, // 10
    subheadline, // 11
    callout, // 12
    body, // 13
    headline, // 13, bold
    title3, // 15
    title2, // 17
    title, // 22
};

int pixelSize(TextStyle style);

// The application font at the style's size; headline is always bold.
QFont textFont(TextStyle style, bool bold = false);

// The application font at a given pixel size.
QFont systemFont(int pixelSize, bool bold = false);

} // namespace orvo::ui
