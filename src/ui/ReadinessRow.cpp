/*
 * Shows a ready flag as a symbol, a label and a state word. The constructor and setReady() both
 * take the symbol, its tone and the word from look(), so a new row and an updated one cannot
 * differ.
 */
#include "ui/ReadinessRow.h"

#include "ui/SymbolImage.h"
#include "ui/TextLabel.h"

#include <QHBoxLayout>

namespace orvo::ui {

// Static and free of widgets, so the mapping can be compared without building a row.
ReadinessRow::Look ReadinessRow::look(bool ready)
{
    if (ready)
        return {QStringLiteral("checkmark.circle.fill"), Tone::green(), QStringLiteral("Ready")};
    return {QStringLiteral("circle.dashed"), Tone::secondary(), QStringLiteral("Pending")};
}

ReadinessRow::ReadinessRow(const QString& label, bool ready, QWidget* parent) : QWidget(parent), m_ready(ready)
{
    const Look initial = look(ready);
    const QFont body = textFont(TextStyle::body);
    // Body type is 13 pixels, which makes the symbol a 17 pixel square.
    m_symbol = new SymbolImage(initial.symbolName, body.pixelSize() + 4, initial.symbolTone, this);
    m_label = new TextLabel(label, body, Tone::primary(), this);
    m_state = new TextLabel(initial.stateText, textFont(TextStyle::caption), Tone::secondary(), this);

    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    row->addWidget(m_symbol, 0, Qt::AlignVCenter);
    row->addWidget(m_label, 0, Qt::AlignVCenter);
    row->addStretch(1);
    row->addWidget(m_state, 0, Qt::AlignVCenter);
}

void ReadinessRow::setLabel(const QString& label)
{
    m_label->setText(label);
}

// Needs no check for an unchanged flag, as the symbol's setters return early on equal values.
// Symbol and tone each only schedule a repaint, so no half-changed state is painted between the
// calls. The state word keeps its secondary tone.
void ReadinessRow::setReady(bool ready)
{
    m_ready = ready;
    const Look now = look(ready);
    m_symbol->setSymbol(now.symbolName);
    m_symbol->setTone(now.symbolTone);
    m_state->setText(now.stateText);
}

QString ReadinessRow::label() const
{
    return m_label->text();
}

} // namespace orvo::ui
