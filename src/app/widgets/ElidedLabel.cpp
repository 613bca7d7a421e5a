/*
 * A label that keeps its full text and shortens only what it paints, so that the text and the
 * tooltip stay whole whatever the width.
 */
#include "app/widgets/ElidedLabel.h"

#include <QPainter>

namespace orvo {

ElidedLabel::ElidedLabel(const QString& text, const QFont& font, const ui::Tone& tone, QWidget* parent)
    : ui::TextLabel(text, font, tone, parent)
{
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    setToolTip(text);
}

void ElidedLabel::setFullText(const QString& text)
{
    setText(text);
    setToolTip(text);
}

QSize ElidedLabel::minimumSizeHint() const
{
    // Room for one wide letter and the ellipsis: a layout may shrink the label this far, however
    // long its text is.
    return QSize(fontMetrics().horizontalAdvance(QStringLiteral("W\u2026")), fontMetrics().height());
}

void ElidedLabel::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setPen(palette().color(QPalette::WindowText));
    painter.setFont(font());
    const QRect area = contentsRect();
    const QString shown = fontMetrics().elidedText(text(), Qt::ElideRight, area.width());
    painter.drawText(area, int(alignment()) | Qt::TextSingleLine, shown);
}

} // namespace orvo
