#pragma once

#include "director/AudioChannelState.h"
#include "model/LiveCamera.h"

#include <QDateTime>
#include <QWidget>

#include <optional>

class QSlider;
class QToolButton;

namespace orvo {

class AudioMeter;
namespace ui {
class TextLabel;
}

// The audio strip of one camera: the stored name and the level text, two
// meters, and the gain slider with the mute and solo toggles. Phones send
// levels, not audio, so the strip only meters: the controls are disabled and
// show the stored values without ever writing them back.
class CompactAudioChannel : public QWidget {
    Q_OBJECT
public:
    CompactAudioChannel(const AudioChannelState& channel, const std::optional<LiveCamera>& camera, const QDateTime& now,
        QWidget* parent = nullptr);

    // Redraws the strip from the window's state; the camera is the live
    // record of the channel's camera, absent when no longer listed.
    void setState(const AudioChannelState& channel, const std::optional<LiveCamera>& camera, const QDateTime& now);

    const ui::TextLabel& nameLabel() const { return *m_name; }
    const ui::TextLabel& levelLabel() const { return *m_level; }
    const AudioMeter& leftMeter() const { return *m_left; }
    const AudioMeter& rightMeter() const { return *m_right; }
    QSlider& gainSlider() const { return *m_gain; }
    QToolButton& muteToggle() const { return *m_mute; }
    QToolButton& soloToggle() const { return *m_solo; }

    // Slider steps over the gain range 0...1.
    static constexpr int gainSteps = 1000;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    ui::TextLabel* m_name;
    ui::TextLabel* m_level;
    AudioMeter* m_left;
    AudioMeter* m_right;
    QSlider* m_gain;
    QToolButton* m_mute;
    QToolButton* m_solo;
};

} // namespace orvo
