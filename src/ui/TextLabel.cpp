/*
 * Colours a plain-text label through its own palette and optionally elides it. applyTone() writes
 * the resolved tone into the text role, which both QLabel's painting and the elided painting read.
 * It runs again when the palette or the parent changes, since the tone is resolved against the
 * parent's palette.
 */
#include "ui/TextLabel.h"

#include <QApplication>
#include <QEvent>
#include <QPainter>
#include <QStyle>

namespace orvo::ui {

TextLabel::TextLabel(const QString& text, const QFont& font, const Tone& tone, QWidget* parent)
    : QLabel(parent), m_tone(tone)
{
    // Set before the text, so markup such as "<b>" is shown as typed.
    setTextFormat(Qt::PlainText);
    setTextInteractionFlags(Qt::NoTextInteraction);
    setFont(font);
    setText(text);
    // Called directly because setTone() would return early: m_tone already holds this tone.
    applyTone();
}

void TextLabel::setTone(const Tone& tone)
{
    if (tone == m_tone)
        return;
    m_tone = tone;
    applyTone();
}

void TextLabel::setElideMode(Qt::TextElideMode mode)
{
    if (mode == m_elideMode)
        return;
    m_elideMode = mode;
    // Elision works on a single line. Going back to Qt::ElideNone does not turn word wrap on
    // again.
    if (mode != Qt::ElideNone)
        setWordWrap(false);
    updateGeometry();
    update();
}

QSize TextLabel::minimumSizeHint() const
{
    if (m_elideMode == Qt::ElideNone)
        return QLabel::minimumSizeHint();
    const QFontMetrics metrics(font());
    const QMargins margins = contentsMargins();
    // Just the ellipsis and the margins, so a layout may squeeze the label below its text width.
    return QSize(metrics.horizontalAdvance(QStringLiteral("\u2026")) + margins.left() + margins.right(),
        QLabel::minimumSizeHint().height());
}

void TextLabel::paintEvent(QPaintEvent* event)
{
    if (m_elideMode == Qt::ElideNone) {
        QLabel::paintEvent(event);
        return;
    }
    QPainter painter(this);
    const QRect area = contentsRect();
    // Only the drawn string is cut; text() still returns the whole one.
    const QString shown = fontMetrics().elidedText(text(), m_elideMode, area.width());
    style()->drawItemText(
        &painter, area, static_cast<int>(alignment()), palette(), isEnabled(), shown, foregroundRole());
}

void TextLabel::changeEvent(QEvent* event)
{
    QLabel::changeEvent(event);
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::ParentChange)
        applyTone();
}

void TextLabel::applyTone()
{
    // setPalette() below sends a palette change to this label, which comes back here through
    // changeEvent(); the flag ends that loop.
    if (m_applying)
        return;
    m_applying = true;
    // Resolve against the surrounding palette, not this label's own, which
    // already carries the last resolved colour.
    const QPalette base = parentWidget() ? parentWidget()->palette() : QApplication::palette();
    QPalette own = palette();
    // Other roles keep their colours. Resolving against this palette instead would dim a secondary
    // tone again on each call, from 0.6 to 0.36.
    own.setColor(QPalette::WindowText, m_tone.resolve(base));
    setPalette(own);
    m_applying = false;
}

} // namespace orvo::ui
