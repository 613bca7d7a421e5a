#pragma once

#include "ui/TextStyle.h"
#include "ui/Tone.h"

#include <QLabel>

namespace orvo::ui {

// A label for texts that come from the caller, the store or a phone: always
// plain text (never rich text), in a text style and a tone that follows the
// running palette.
class TextLabel : public QLabel {
    Q_OBJECT
public:
    TextLabel(const QString& text, const QFont& font, const Tone& tone = Tone::primary(), QWidget* parent = nullptr);

    void setTone(const Tone& tone);
    Tone tone() const { return m_tone; }

    // A one-line label that cuts a text too long for its width with an
    // ellipsis instead of growing; Qt::ElideNone (the default) turns it off.
    void setElideMode(Qt::TextElideMode mode);
    Qt::TextElideMode elideMode() const { return m_elideMode; }

    QSize minimumSizeHint() const override;

protected:
    void changeEvent(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void applyTone();

    Tone m_tone;
    Qt::TextElideMode m_elideMode = Qt::ElideNone;
    bool m_applying = false;
};

} // namespace orvo::ui
