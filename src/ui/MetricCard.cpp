/*
 * Lays out two eliding labels and a symbol over a painted rounded surface. Title and value pass
 * through the same setters during construction and later, so the text on a label and its tooltip
 * change together.
 */
#include "ui/MetricCard.h"

#include "ui/ElidingText.h"
#include "ui/Surfaces.h"
#include "ui/SymbolImage.h"
#include "ui/TextLabel.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

namespace orvo::ui {

MetricCard::MetricCard(const QString& title, const QString& value, const QString& icon, QWidget* parent)
    : QWidget(parent)
{
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    const QFont caption = textFont(TextStyle::caption, true);
    m_title = new TextLabel(QString(), caption, Tone::secondary(), this);
    // The icon is sized from the caption font: a 12-pixel caption gives a 16-pixel icon.
    m_icon = new SymbolImage(icon, caption.pixelSize() + 4, Tone::green(), this);
    m_value = new TextLabel(QString(), textFont(TextStyle::title2, true), Tone::primary(), this);
    // A long value is cut, never widening the row of cards.
    for (TextLabel* label : {m_title, m_value})
        label->setElideMode(Qt::ElideRight);
    // The setters write through the label pointers, so they can run only once both labels exist.
    setTitle(title);
    setValue(value);

    auto* row = new QHBoxLayout;
    row->setSpacing(8);
    row->addWidget(m_title, 0, Qt::AlignVCenter);
    row->addStretch(1);
    row->addWidget(m_icon, 0, Qt::AlignVCenter);

    auto* stack = new QVBoxLayout(this);
    stack->setContentsMargins(14, 14, 14, 14);
    stack->setSpacing(10);
    // The row was made without a parent; adding it here gives it to the stack, which the card
    // owns.
    stack->addLayout(row);
    stack->addWidget(m_value);
}

void MetricCard::setTitle(const QString& title)
{
    setElidedText(*m_title, title);
}

void MetricCard::setValue(const QString& value)
{
    setElidedText(*m_value, value);
}

void MetricCard::setIcon(const QString& icon)
{
    m_icon->setSymbol(icon);
}

QString MetricCard::title() const
{
    return m_title->text();
}

QString MetricCard::value() const
{
    return m_value->text();
}

void MetricCard::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    // The colour is taken from the palette at each paint, so no stored colour can go stale.
    paintRoundedSurface(painter, QRectF(rect()), 12, materialColor(Material::regular, palette()));
}

} // namespace orvo::ui
