/*
 * Draws a short text on a tinted capsule. The size hint and the painting use the same font and
 * insets, so the text area left inside the capsule matches the measured text.
 */
#include "ui/StatusPill.h"

#include "ui/Surfaces.h"
#include "ui/TextStyle.h"

#include <QFontMetrics>
#include <QPainter>

namespace orvo::ui {

StatusPill::StatusPill(const QString& text, const Tone& color, QWidget* parent)
    : QWidget(parent), m_text(text), m_color(color)
{
    setFont(textFont(TextStyle::caption, true));
    // Fixed in both directions, so a layout cannot stretch the capsule away from its text.
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void StatusPill::setText(const QString& text)
{
    if (text == m_text)
        return;
    m_text = text;
    updateGeometry();
    update();
}

void StatusPill::setColor(const Tone& color)
{
    if (color == m_color)
        return;
    m_color = color;
    update();
}

QSize StatusPill::sizeHint() const
{
    const QFontMetrics metrics(font());
    // A text 40 wide and 12 high gives 40 + 22 = 62 by 12 + 12 = 24.
    return QSize(metrics.horizontalAdvance(m_text) + 2 * horizontalInset, metrics.height() + 2 * verticalInset);
}

void StatusPill::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const QColor ink = m_color.resolve(palette());
    // The opacity multiplies the tone's own alpha: a secondary tone on an opaque text colour fills
    // at 0.6 * 0.16 = 0.096. The capsule goes first so that the text lies on top.
    paintCapsule(painter, QRectF(rect()), m_color.resolve(palette(), fillOpacity));
    painter.setPen(ink);
    painter.setFont(font());
    painter.drawText(rect().adjusted(horizontalInset, verticalInset, -horizontalInset, -verticalInset),
        Qt::AlignCenter | Qt::TextSingleLine, m_text);
}

} // namespace orvo::ui
