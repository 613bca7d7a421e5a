#include "ui/TextLabel.h"

#include <QApplication>
#include <QEvent>

namespace orvo::ui {

TextLabel::TextLabel(const QString& text, const QFont& font, const Tone& tone, QWidget* parent)
    : QLabel(parent), m_tone(tone)
{
    setTextFormat(Qt::PlainText);
    setTextInteractionFlags(Qt::NoTextInteraction);
    setFont(font);
    setText(text);
    applyTone();
}

void TextLabel::setTone(const Tone& tone)
{
    if (tone == m_tone)
        return;
    m_tone = tone;
    applyTone();
}

void TextLabel::changeEvent(QEvent* event)
{
    QLabel::changeEvent(event);
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::ParentChange)
        applyTone();
}

void TextLabel::applyTone()
{
    if (m_applying)
        return;
    m_applying = true;
    // Resolve against the surrounding palette, not this label's own, which
    // already carries the last resolved colour.
    const QPalette base = parentWidget() ? parentWidget()->palette() : QApplication::palette();
    QPalette own = palette();
    own.setColor(QPalette::WindowText, m_tone.resolve(base));
    setPalette(own);
    m_applying = false;
}

} // namespace orvo::ui
