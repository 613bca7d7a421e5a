/*
 * A text-only button that paints itself from its state: hover or keyboard focus underlines the
 * text, pressing darkens it and disabling fades it. The enter and leave handlers record the hover
 * and ask for a repaint.
 */
#include "app/widgets/LinkButton.h"

#include "ui/TextStyle.h"

#include <QPainter>

namespace orvo {

namespace {

constexpr int padding = 3;

} // namespace

LinkButton::LinkButton(const QString& text, const QColor& color, QWidget* parent)
    : QAbstractButton(parent), m_color(color)
{
    setText(text);
    setFont(ui::textFont(ui::TextStyle::callout));
    setCursor(Qt::PointingHandCursor);
    // Tab reaches the button but a click does not focus it, so a click alone leaves no underline
    // behind.
    setFocusPolicy(Qt::TabFocus);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

QSize LinkButton::sizeHint() const
{
    // The padding counts on both sides: a text 40 pixels wide asks for 40 + 2 * 3 = 46.
    return QSize(fontMetrics().horizontalAdvance(text()) + 2 * padding, fontMetrics().height() + 2 * padding);
}

void LinkButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    QFont shown = font();
    shown.setUnderline(m_hovered || hasFocus());
    painter.setFont(shown);
    QColor color = m_color;
    if (isDown())
        color = color.darker(130);
    if (!isEnabled())
        color.setAlphaF(0.4f);
    painter.setPen(color);
    painter.drawText(rect(), Qt::AlignCenter, text());
}

void LinkButton::enterEvent(QEnterEvent* event)
{
    QAbstractButton::enterEvent(event);
    m_hovered = true;
    update();
}

void LinkButton::leaveEvent(QEvent* event)
{
    QAbstractButton::leaveEvent(event);
    m_hovered = false;
    update();
}

} // namespace orvo
