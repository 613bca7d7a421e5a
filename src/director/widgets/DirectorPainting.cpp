/*
 * Draws a symbol glyph or a line of text into a rectangle and gives the painter back with the font
 * and pen it came with. Text is measured first, shrunk in a single step if the caller allows it,
 * and elided if it is still too wide.
 */
#include "director/widgets/DirectorPainting.h"

#include "ui/DisplayText.h"
#include "ui/Icons.h"

#include <QFontMetricsF>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace orvo::director {

void paintSymbol(QPainter& painter, const QRectF& rect, const QString& symbolName, int pixelSize, const QColor& color)
{
    painter.save();
    painter.setFont(ui::Icons::font(pixelSize));
    painter.setPen(color);
    painter.drawText(rect, Qt::AlignCenter | Qt::TextSingleLine, ui::Icons::glyph(symbolName));
    painter.restore();
}

double textWidth(const QFont& font, const QString& text)
{
    return QFontMetricsF(font).horizontalAdvance(text);
}

double paintFittedText(QPainter& painter, const QRectF& rect, const QString& text, const QFont& font,
    const QColor& color, Qt::Alignment alignment, double minimumScale)
{
    if (text.isEmpty() || rect.width() <= 0)
        return 0;
    // Qt breaks a line at U+2028 even for a single-line draw.
    const QString line = ui::oneLine(text);
    QFont fitted = font;
    double width = textWidth(font, line);
    if (width > rect.width() && minimumScale < 1.0) {
        // Text 200 wide in a rectangle of 150 gives 0.75, so a 20 pixel font becomes 15. With a
        // minimum of 0.8 it becomes 16 and the text is then elided. The font must be sized in
        // pixels, since pixelSize() is -1 for one sized in points.
        const double scale = std::max(minimumScale, rect.width() / width);
        fitted.setPixelSize(std::max(1, static_cast<int>(std::floor(font.pixelSize() * scale))));
        width = textWidth(fitted, line);
    }
    const QFontMetricsF metrics(fitted);
    const QString shown = width > rect.width() ? metrics.elidedText(line, Qt::ElideRight, rect.width()) : line;
    painter.save();
    painter.setFont(fitted);
    painter.setPen(color);
    painter.drawText(rect, alignment | Qt::TextSingleLine, shown);
    painter.restore();
    // When the text was elided, width is still that of the uncut line, so the result is capped.
    return std::min(width, rect.width());
}

} // namespace orvo::director
