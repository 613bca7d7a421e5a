/*
 * Lays out one progress row once and afterwards updates it in place. The constructor creates the
 * labels empty and ends with setModel(), so the first display and later updates take the same
 * path.
 */
#include "app/widgets/dashboard/TransferRow.h"

#include "app/widgets/ElidingText.h"
#include "ui/TextLabel.h"
#include "ui/TextStyle.h"

#include <QHBoxLayout>
#include <QProgressBar>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace orvo {

TransferRow::TransferRow(const TransferRowModel& model, QWidget* parent) : QWidget(parent)
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(5);
    auto* top = new QHBoxLayout;
    m_name = elidingLabel(QString(), ui::textFont(ui::TextStyle::callout, true));
    m_phase = new ui::TextLabel(QString(), ui::textFont(ui::TextStyle::caption), ui::Tone::secondary());
    // The stretch gives the name all spare width, while the phase keeps the width of its text.
    top->addWidget(m_name, 1);
    top->addWidget(m_phase);
    column->addLayout(top);
    m_bar = new QProgressBar;
    m_bar->setRange(0, barMaximum);
    m_bar->setTextVisible(false);
    m_bar->setFixedHeight(6);
    column->addWidget(m_bar);
    m_message = elidingLabel(QString(), ui::textFont(ui::TextStyle::caption2), ui::Tone::secondary());
    m_message->setMinimumHeight(m_message->fontMetrics().height());
    column->addWidget(m_message);
    setModel(model);
}

void TransferRow::setModel(const TransferRowModel& model)
{
    m_model = model;
    setElidedText(*m_name, model.clipName);
    m_phase->setText(model.phaseText);
    // Clamped before scaling, since QProgressBar ignores values outside its range: 0.4567 becomes
    // 457, and 1.2 becomes 1000.
    m_bar->setValue(int(std::lround(std::clamp(model.progress, 0.0, 1.0) * barMaximum)));
    setElidedText(*m_message, model.message);
}

} // namespace orvo
