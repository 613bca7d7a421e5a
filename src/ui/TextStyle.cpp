/*
 * Turns a text style into a font: the style gives a pixel size, and the application font supplies
 * the family and everything else.
 */
#include "ui/TextStyle.h"

#include <QGuiApplication>

namespace orvo::ui {

int pixelSize(TextStyle style)
{
    switch (style) {
    case TextStyle::caption2:
    case TextStyle::caption:
        return 10;
    case TextStyle::subheadline:
        return 11;
    case TextStyle::callout:
        return 12;
    case TextStyle::body:
    case TextStyle::headline:
        return 13;
    case TextStyle::title3:
        return 15;
    case TextStyle::title2:
        return 17;
    case TextStyle::title:
        return 22;
    }
    // Reached only by a value outside the enumeration, which gets the body size.
    return 13;
}

QFont textFont(TextStyle style, bool bold)
{
    return systemFont(pixelSize(style), bold || style == TextStyle::headline);
}

QFont systemFont(int pixelSize, bool bold)
{
    QFont font = QGuiApplication::font();
    // A pixel size also makes QFont::pixelSize() usable for callers that size symbols from it; for
    // a font set in points it returns -1.
    font.setPixelSize(pixelSize);
    font.setBold(bold);
    return font;
}

} // namespace orvo::ui
