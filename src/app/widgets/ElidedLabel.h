#pragma once

#include "ui/TextLabel.h"

namespace orvo {

// A one-line plain-text label that cuts a text too long for its width with
// an ellipsis instead of widening the layout; the whole text is its tooltip.
class ElidedLabel : public ui::TextLabel {
    Q_OBJECT

public:
    ElidedLabel(
        const QString& text, const QFont& font, const ui::Tone& tone = ui::Tone::primary(), QWidget* parent = nullptr);

    void setFullText(const QString& text);

    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
};

} // namespace orvo
