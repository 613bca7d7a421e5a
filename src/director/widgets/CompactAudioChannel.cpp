/*
 * Lays out one audio strip whose controls are display only. The constructor builds the labels,
 * meters, slider and toggles with placeholder values and then calls setState, which is also the
 * way later updates come in, so first and later values take the same path. The name and the
 * switches come from the stored channel, while the level text and both meters are derived from the
 * live camera and the given time.
 */
#include "director/widgets/CompactAudioChannel.h"

#include "director/AudioLevelRules.h"
#include "director/widgets/AudioMeter.h"
#include "ui/DisplayText.h"
#include "ui/Surfaces.h"
#include "ui/TextLabel.h"
#include "ui/TextStyle.h"

#include <QFontMetrics>
#include <QHBoxLayout>
#include <QPainter>
#include <QSignalBlocker>
#include <QSlider>
#include <QToolButton>
#include <QVBoxLayout>

#include <cmath>

namespace orvo {

namespace {

// A toggle drawn as a small button. The platform style draws a disabled
// toggle alike whether it is on or off; this one keeps "on" plain to see,
// since the locked strip exists to show the stored switches.
class LockedToggle : public QToolButton {
public:
    using QToolButton::QToolButton;

    QSize sizeHint() const override
    {
        // Text 15 wide gives 27; text 8 wide would give 20 and is raised to 22, so short labels
        // share one width.
        const QFontMetrics metrics(font());
        return QSize(std::max(22, metrics.horizontalAdvance(text()) + 12), metrics.height() + 8);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        // Moved in by half a pixel so that a one pixel outline falls on whole pixels instead of
        // blurring across two.
        const QRectF area = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        // The Active group is named because the toggle is disabled, and the palette's current
        // group would give the greyed highlight.
        QColor fill = palette().color(QPalette::Active, QPalette::Highlight);
        fill.setAlphaF(0.55f);
        if (isChecked())
            ui::paintRoundedSurface(painter, area, 5, fill);
        else
            ui::paintRoundedSurface(painter, area, 5, ui::Tone::secondary().resolve(palette(), 0.12),
                ui::Tone::secondary().resolve(palette(), 0.25));
        painter.setFont(font());
        painter.setPen(isChecked() ? QColor(Qt::white) : ui::Tone::secondary().resolve(palette()));
        painter.drawText(rect(), Qt::AlignCenter, text());
    }
};

// Checkable although disabled: setChecked has no effect on a button that is not checkable, and a
// disabled one still takes it from code.
QToolButton* lockedToggle(const QString& text, QWidget* parent)
{
    auto* toggle = new LockedToggle(parent);
    toggle->setText(text);
    toggle->setCheckable(true);
    toggle->setEnabled(false);
    toggle->setFont(ui::textFont(ui::TextStyle::caption, true));
    toggle->setFocusPolicy(Qt::NoFocus);
    return toggle;
}

} // namespace

CompactAudioChannel::CompactAudioChannel(
    const AudioChannelState& channel, const std::optional<LiveCamera>& camera, const QDateTime& now, QWidget* parent)
    : QWidget(parent)
{
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    m_name = new ui::TextLabel(QString(), ui::textFont(ui::TextStyle::callout, true), ui::Tone::primary(), this);
    m_name->setElideMode(Qt::ElideRight);
    m_level = new ui::TextLabel(QString(), ui::textFont(ui::TextStyle::caption), ui::Tone::secondary(), this);
    m_left = new AudioMeter(director::silentLevelDB, this);
    m_right = new AudioMeter(director::silentLevelDB, this);

    auto* gainLabel = new ui::TextLabel(tr("GAIN"), ui::textFont(ui::TextStyle::caption2), ui::Tone::secondary(), this);
    m_gain = new QSlider(Qt::Horizontal, this);
    // Must come before setState sets a value, since a slider clamps to its range and the default
    // one ends at 99.
    m_gain->setRange(0, gainSteps);
    m_gain->setEnabled(false);
    m_gain->setFocusPolicy(Qt::NoFocus);
    m_mute = lockedToggle(tr("M"), this);
    m_solo = lockedToggle(tr("S"), this);

    auto* header = new QHBoxLayout;
    header->setSpacing(8);
    header->addWidget(m_name, 1);
    header->addWidget(m_level, 0);

    auto* meters = new QHBoxLayout;
    meters->setSpacing(7);
    meters->addWidget(m_left, 1);
    meters->addWidget(m_right, 1);

    auto* controls = new QHBoxLayout;
    controls->setSpacing(8);
    controls->addWidget(gainLabel);
    controls->addWidget(m_gain, 1);
    controls->addWidget(m_mute);
    controls->addWidget(m_solo);

    auto* stack = new QVBoxLayout(this);
    stack->setContentsMargins(10, 10, 10, 10);
    stack->setSpacing(8);
    stack->addLayout(header);
    stack->addLayout(meters);
    stack->addLayout(controls);

    // Last, because it writes to the labels, meters and controls created above.
    setState(channel, camera, now);
}

void CompactAudioChannel::setState(
    const AudioChannelState& channel, const std::optional<LiveCamera>& camera, const QDateTime& now)
{
    m_name->setText(ui::oneLine(channel.name));
    m_level->setText(director::levelText(camera, now));
    const auto [left, right] = director::meterLevels(camera, now);
    m_left->setValue(left);
    m_right->setValue(right);

    // The controls only show what is stored; nothing they could emit may
    // reach the window's state.
    const QSignalBlocker gainBlocker(m_gain);
    const QSignalBlocker muteBlocker(m_mute);
    const QSignalBlocker soloBlocker(m_solo);
    // NaN is caught first because clamp would pass it through and lround has no defined result for
    // it. A gain of 0.25 becomes step 250, 1.7 becomes 1000 and NaN becomes 0.
    const double gain = std::isnan(channel.gain) ? 0 : std::clamp(channel.gain, 0.0, 1.0);
    m_gain->setValue(static_cast<int>(std::lround(gain * gainSteps)));
    m_mute->setChecked(channel.muted);
    m_solo->setChecked(channel.solo);
}

void CompactAudioChannel::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    ui::paintRoundedSurface(painter, QRectF(rect()), 9, ui::Tone::secondary().resolve(palette(), 0.07));
}

} // namespace orvo
