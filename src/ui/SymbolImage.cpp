/*
 * Paints one glyph of the icon font, centred in the widget. The glyph is looked up when the symbol
 * name is set and then kept, so painting needs no lookup; name and glyph must therefore change
 * together. The size hint depends on the pixel size alone, which is why only setPixelSize() asks
 * for a new layout.
 */
#include "ui/SymbolImage.h"

#include "ui/Icons.h"

#include <QPainter>

namespace orvo::ui {

SymbolImage::SymbolImage(const QString& symbolName, int pixelSize, const Tone& tone, QWidget* parent)
    : QWidget(parent), m_symbolName(symbolName), m_glyph(Icons::glyph(symbolName)), m_pixelSize(pixelSize), m_tone(tone)
{
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    // Mouse events pass through to the widget beneath, so the symbol does not block clicks on its
    // parent.
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void SymbolImage::setSymbol(const QString& symbolName)
{
    if (symbolName == m_symbolName)
        return;
    m_symbolName = symbolName;
    m_glyph = Icons::glyph(symbolName);
    update();
}

void SymbolImage::setTone(const Tone& tone)
{
    if (tone == m_tone)
        return;
    m_tone = tone;
    update();
}

void SymbolImage::setPixelSize(int pixelSize)
{
    if (pixelSize == m_pixelSize)
        return;
    m_pixelSize = pixelSize;
    updateGeometry();
    update();
}

QSize SymbolImage::sizeHint() const
{
    return QSize(m_pixelSize, m_pixelSize);
}

void SymbolImage::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.setFont(Icons::font(m_pixelSize));
    painter.setPen(m_tone.resolve(palette()));
    // Centres the square when the widget has another size: 14 pixels in a width of 20 start at 3.
    // In a width of 10 they start at -2 and are clipped on both sides.
    const QRect square(
        QPoint((width() - m_pixelSize) / 2, (height() - m_pixelSize) / 2), QSize(m_pixelSize, m_pixelSize));
    painter.drawText(square, Qt::AlignCenter, m_glyph);
}

} // namespace orvo::ui
