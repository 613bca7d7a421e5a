#pragma once

#include "ui/Tone.h"

#include <QString>
#include <QWidget>

namespace orvo::ui {

// A small coloured status label: the text in bold caption type in `color`,
// on a capsule of the same colour at 16 % opacity; as large as its text plus
// an inset of 11 at the sides and 6 above and below.
class StatusPill : public QWidget {
    Q_OBJECT
public:
    static constexpr double fillOpacity = 0.16;
    static constexpr int horizontalInset = 11;
    static constexpr int verticalInset = 6;

    StatusPill(const QString& text, const Tone& color, QWidget* parent = nullptr);

    void setText(const QString& text);
    void setColor(const Tone& color);
    QString text() const { return m_text; }
    Tone color() const { return m_color; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_text;
    Tone m_color;
};

} // namespace orvo::ui
