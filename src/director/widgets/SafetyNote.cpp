/*
 * Shows a symbol and wrapping text on a tinted rounded box: the label is a child widget held in by
 * the layout's margins, and paintEvent() draws just the box behind it.
 */
#include "director/widgets/SafetyNote.h"

#include "ui/DisplayText.h"
#include "ui/Surfaces.h"
#include "ui/SymbolLabel.h"
#include "ui/TextStyle.h"

#include <QPainter>
#include <QVBoxLayout>

namespace orvo {

SafetyNote::SafetyNote(const QString& icon, const QString& text, QWidget* parent) : QWidget(parent)
{
    // Maximum keeps a layout from stretching the note taller than its size hint.
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Maximum);
    m_label = new ui::SymbolLabel(
        icon, ui::joinedAtDots(text), ui::textFont(ui::TextStyle::caption), ui::Tone::secondary(), true, this);
    auto* box = new QVBoxLayout(this);
    box->setContentsMargins(10, 10, 10, 10);
    box->addWidget(m_label);
}

void SafetyNote::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    ui::paintRoundedSurface(painter, QRectF(rect()), 9, ui::Tone::secondary().resolve(palette(), 0.07));
}

} // namespace orvo
