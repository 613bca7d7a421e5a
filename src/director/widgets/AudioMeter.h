#pragma once

#include "director/AudioLevelRules.h"
#include "ui/Tone.h"

#include <QWidget>

namespace orvo {

// A horizontal level bar for a value in dB: a track capsule in the secondary
// colour at 18 %, and over it a fill capsule from the leading edge, as wide
// as the meter's fraction of the value, coloured by its level. Exactly 5
// high, at least 45 wide, growing to the width offered. No segments, peak
// hold or smoothing: it shows the value it is given.
class AudioMeter : public QWidget {
    Q_OBJECT
public:
    static constexpr int height = 5;
    static constexpr int minimumWidth = 45;
    static constexpr double trackOpacity = 0.18;

    explicit AudioMeter(double value, QWidget* parent = nullptr);

    void setValue(double value);
    double value() const { return m_value; }

    static ui::Tone fillTone(double value);
    // The fill's width in a meter `width` wide.
    static double fillWidth(double value, double width);

    QSize sizeHint() const override { return QSize(minimumWidth, height); }
    QSize minimumSizeHint() const override { return QSize(minimumWidth, height); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    double m_value;
};

} // namespace orvo
