/*
 * Puts a symbol and a text side by side and forwards changes to them. Both children take the same
 * tone in the constructor and in setTone(), so tone() can read it from the text alone.
 */
#include "ui/SymbolLabel.h"

#include "ui/SymbolImage.h"
#include "ui/TextLabel.h"

#include <QFontMetrics>
#include <QHBoxLayout>

namespace orvo::ui {

SymbolLabel::SymbolLabel(
    const QString& symbolName, const QString& text, const QFont& font, const Tone& tone, bool wraps, QWidget* parent)
    : QWidget(parent)
{
    const QFontMetrics metrics(font);
    // Symbols run a little larger than the text they stand beside.
    m_image = new SymbolImage(symbolName, metrics.height(), tone, this);
    m_text = new TextLabel(text, font, tone, this);
    m_text->setWordWrap(wraps);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    // A third of the font height, but at least 4: a height of 15 gives 5, a height of 10 would
    // give 3 and is raised to 4.
    row->setSpacing(std::max(4, metrics.height() / 3));
    row->addWidget(m_image, 0, wraps ? Qt::AlignTop : Qt::AlignVCenter);
    // Without an alignment a wrapping text fills its whole cell; a single line is centred against
    // the symbol.
    row->addWidget(m_text, 1, wraps ? Qt::Alignment() : Qt::AlignVCenter);
    // A label that does not wrap never grows past its size hint, while a wrapping one may take
    // more width to use fewer lines.
    setSizePolicy(wraps ? QSizePolicy::Preferred : QSizePolicy::Maximum, QSizePolicy::Maximum);
}

void SymbolLabel::setSymbol(const QString& symbolName)
{
    m_image->setSymbol(symbolName);
}

void SymbolLabel::setText(const QString& text)
{
    m_text->setText(text);
}

void SymbolLabel::setTone(const Tone& tone)
{
    m_image->setTone(tone);
    m_text->setTone(tone);
}

QString SymbolLabel::symbolName() const
{
    return m_image->symbolName();
}

QString SymbolLabel::text() const
{
    return m_text->text();
}

Tone SymbolLabel::tone() const
{
    return m_text->tone();
}

} // namespace orvo::ui
