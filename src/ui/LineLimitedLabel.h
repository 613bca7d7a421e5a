#pragma once

#include "ui/Tone.h"

#include <QString>
#include <QWidget>

namespace orvo::ui {

// Plain text that wraps onto at most `maximumLines` lines and is cut with an
// ellipsis at the end of the last one; its height follows its width.
class LineLimitedLabel : public QWidget {
    Q_OBJECT
public:
    LineLimitedLabel(const QString& text, const QFont& font, const Tone& tone, int maximumLines,
        Qt::Alignment alignment = Qt::AlignLeft, QWidget* parent = nullptr);

    void setText(const QString& text);
    void setTone(const Tone& tone);
    QString text() const { return m_text; }
    Tone tone() const { return m_tone; }
    int maximumLines() const { return m_maximumLines; }

    // The lines as drawn at `width`, the last one cut when the text is longer.
    QStringList linesAt(int width) const;

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_text;
    Tone m_tone;
    int m_maximumLines;
    Qt::Alignment m_alignment;
};

} // namespace orvo::ui
