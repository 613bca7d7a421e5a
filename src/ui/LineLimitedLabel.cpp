/*
 * Wraps a plain text into a limited number of rows and paints them. The text is broken and cut in
 * linesAt(), which depends only on the stored text, the line limit, the font and the width passed
 * in. Both the height calculation and the painting call it, so the height reported for a width
 * matches the rows drawn at that width. Nothing is cached, so each call lays the text out again.
 */
#include "ui/LineLimitedLabel.h"

#include <QFontMetrics>
#include <QPainter>
#include <QTextLayout>

#include <algorithm>

namespace orvo::ui {

// The limit is raised to at least 1, because linesAt() compares its line count plus one with it; a
// limit of 0 would never match and the text would wrap without end.
LineLimitedLabel::LineLimitedLabel(const QString& text, const QFont& font, const Tone& tone, int maximumLines,
    Qt::Alignment alignment, QWidget* parent)
    : QWidget(parent), m_text(text), m_tone(tone), m_maximumLines(std::max(1, maximumLines)), m_alignment(alignment)
{
    setFont(font);
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

void LineLimitedLabel::setText(const QString& text)
{
    if (text == m_text)
        return;
    m_text = text;
    // Another text may need another number of lines, so the layout has to ask for the size again
    // before the repaint.
    updateGeometry();
    update();
}

void LineLimitedLabel::setTone(const Tone& tone)
{
    if (tone == m_tone)
        return;
    m_tone = tone;
    update();
}

QStringList LineLimitedLabel::linesAt(int width) const
{
    QStringList lines;
    if (m_text.isEmpty() || width <= 0)
        return lines;
    const QFontMetrics metrics(font());
    // Line breaks in the text end a line; same length, so the offsets hold.
    QString laidOut = m_text;
    laidOut.replace(QLatin1Char('\n'), QChar::LineSeparator);
    QTextLayout layout(laidOut, font());
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    for (;;) {
        QTextLine line = layout.createLine();
        if (!line.isValid())
            break;
        // The width must be set before the line's length is read, since it decides where the line
        // breaks.
        line.setLineWidth(width);
        if (lines.size() + 1 == m_maximumLines) {
            // The last line allowed takes the rest of the text, cut to fit.
            const QString rest = m_text.mid(line.textStart()).simplified();
            // simplified() turns the remaining line breaks into single spaces. With a limit of 2,
            // "a\nb\nc" gives "a" and then "b c", which gets an ellipsis only if it is wider than
            // `width`.
            lines.append(metrics.elidedText(rest, Qt::ElideRight, width));
            break;
        }
        // Offsets found in the laid-out copy are used on the original text; trimming drops the
        // line break and the spaces at the wrap.
        lines.append(m_text.mid(line.textStart(), line.textLength()).trimmed());
    }
    layout.endLayout();
    return lines;
}

int LineLimitedLabel::heightForWidth(int width) const
{
    // An empty text or a width of 0 yields no lines but still takes the height of one, so the
    // label does not collapse.
    const int lines = std::max<qsizetype>(1, linesAt(width).size());
    return lines * QFontMetrics(font()).lineSpacing();
}

QSize LineLimitedLabel::sizeHint() const
{
    const QFontMetrics metrics(font());
    // Prefers one unwrapped line, up to 40 average characters. With an average of 7 pixels, a text
    // 500 wide asks for 280 and gets the height of its wrapped lines.
    const int width = std::min(metrics.horizontalAdvance(m_text), 40 * metrics.averageCharWidth());
    return QSize(width, heightForWidth(std::max(1, width)));
}

QSize LineLimitedLabel::minimumSizeHint() const
{
    const QFontMetrics metrics(font());
    return QSize(metrics.averageCharWidth() * 4, metrics.lineSpacing());
}

void LineLimitedLabel::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setFont(font());
    painter.setPen(m_tone.resolve(palette()));
    const QFontMetrics metrics(font());
    int y = 0;
    for (const QString& line : linesAt(width())) {
        const QRect row(0, y, width(), metrics.lineSpacing());
        // Only the horizontal part of the alignment is used; the rows are stacked from the top, at
        // 0, 16 and 32 for a line spacing of 16.
        painter.drawText(row, static_cast<int>((m_alignment & Qt::AlignHorizontal_Mask) | Qt::AlignTop), line);
        y += metrics.lineSpacing();
    }
}

} // namespace orvo::ui
