#pragma once

#include <QColor>
#include <QFont>
#include <QRectF>
#include <QString>

class QPainter;

namespace orvo::director {

// Small drawing steps the custom-painted Director views share.

// A symbol of the icon table, centred in `rect`.
void paintSymbol(QPainter& painter, const QRectF& rect, const QString& symbolName, int pixelSize, const QColor& color);

// One line of plain text in `rect`: shrunk down to `minimumScale` of its
// size when it does not fit, then elided. Returns the width it took.
double paintFittedText(QPainter& painter, const QRectF& rect, const QString& text, const QFont& font,
    const QColor& color, Qt::Alignment alignment, double minimumScale = 1.0);

// The width a line of text needs at full size.
double textWidth(const QFont& font, const QString& text);

} // namespace orvo::director
