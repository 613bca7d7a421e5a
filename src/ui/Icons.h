#pragma once

#include <QColor>
#include <QFont>
#include <QIcon>
#include <QList>
#include <QPixmap>
#include <QString>
#include <QStringView>

#include <optional>

namespace orvo::ui {

// The views name their images with the symbol names of the original design
// ("lock.fill", "video.slash"); this table maps every such name onto a glyph
// of the Material Icons font.
class Icons {
public:
    struct Entry {
        const char* symbolName; // as the views name it
        const char* materialName; // the glyph's name in the icon font
        char32_t codepoint;
    };

    static const QList<Entry>& table();
    static bool contains(QStringView symbolName);
    static std::optional<char32_t> codepoint(QStringView symbolName);
    // The glyph as text in the icon font; empty for an unknown name.
    static QString glyph(QStringView symbolName);

    // Where the installed icon font lives.
    static QString fontFilePath();
    // The icon font at a pixel size (loaded into the application on first use).
    static QFont font(int pixelSize);

    // The glyph drawn in `color` on a transparent square of `pixelSize`.
    static QPixmap pixmap(QStringView symbolName, int pixelSize, const QColor& color, double devicePixelRatio = 1.0);
    // An icon for buttons and tabs that draws the glyph at any requested
    // size; disabled states draw it at reduced opacity.
    static QIcon icon(QStringView symbolName, const QColor& color);
};

} // namespace orvo::ui
