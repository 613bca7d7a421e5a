/*
 * Shows one download as a line with name and phase, a thin progress bar and a message. The
 * constructor creates the widgets empty and fills them through setModel, so the first display and
 * later updates take the same path.
 */
#include "app/widgets/dashboard/TransferRow.h"

#include "ui/DisplayText.h"
#include "ui/ElidingText.h"
#include "ui/LineLimitedLabel.h"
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
    m_name = ui::elidingLabel(QString(), ui::textFont(ui::TextStyle::callout, true));
    m_phase = new ui::TextLabel(QString(), ui::textFont(ui::TextStyle::caption), ui::Tone::secondary());
    top->addWidget(m_name, 1);
    top->addWidget(m_phase);
    column->addLayout(top);
    m_bar = new QProgressBar;
    m_bar->setRange(0, barMaximum);
    m_bar->setTextVisible(false);
    m_bar->setFixedHeight(6);
    column->addWidget(m_bar);
    // A failure says why at length: two lines of it, then an ellipsis.
    m_message = new ui::LineLimitedLabel(QString(), ui::textFont(ui::TextStyle::caption2), ui::Tone::secondary(), 2);
    column->addWidget(m_message);
    setModel(model);
}

void TransferRow::setModel(const TransferRowModel& model)
{
    m_model = model;
    ui::setElidedText(*m_name, model.clipName);
    m_phase->setText(model.phaseText);
    // Progress outside 0 to 1 is pinned to the nearer end before scaling, which keeps the value
    // inside the bar's range: 0.4567 becomes 456.7 and shows as 457, while 1.2 shows as 1000.
    m_bar->setValue(int(std::lround(std::clamp(model.progress, 0.0, 1.0) * barMaximum)));
    m_message->setText(model.message);
    m_message->setToolTip(ui::plainToolTip(model.message));
}

} // namespace orvo
