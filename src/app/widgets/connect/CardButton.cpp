/*
 * Draws a card-shaped button by hand: the surface, a focus ring, the symbols and two lines of
 * text. The setters store what to draw and ask for a repaint; the texts also affect the size hint,
 * so setTexts has the layout measure again as well. sizeHint and paintEvent build the same fonts
 * and use the same margins and one-pixel gap between the lines, so they have to change together.
 */
#include "app/widgets/connect/CardButton.h"

#include "ui/DisplayText.h"
#include "ui/Icons.h"
#include "ui/Surfaces.h"

#include <QFontMetrics>
#include <QPainter>

#include <algorithm>

namespace orvo {

CardButton::CardButton(const Look& look, QWidget* parent) : QAbstractButton(parent), m_look(look)
{
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
}

void CardButton::setSymbol(const QString& symbolName, const ui::Tone& tone)
{
    m_symbol = symbolName;
    m_symbolTone = tone;
    update();
}

void CardButton::setTexts(const QString& title, const QString& detail)
{
    m_title = ui::oneLine(title);
    m_detail = ui::oneLine(detail);
    setAccessibleName(m_title);
    // Made from the title as given, not from the flattened copy that is drawn.
    setToolTip(ui::plainToolTip(title));
    updateGeometry();
    update();
}

void CardButton::setTrailingSymbol(const QString& symbolName, const ui::Tone& tone)
{
    m_trailing = symbolName;
    m_trailingTone = tone;
    update();
}

void CardButton::setFill(const ui::Tone& tone, double opacity)
{
    m_fill = tone;
    m_fillOpacity = opacity;
    update();
}

QSize CardButton::sizeHint() const
{
    const QFontMetrics title(ui::textFont(m_look.titleStyle, m_look.titleBold));
    const QFontMetrics detail(ui::textFont(m_look.detailStyle));
    const int textHeight = title.height() + 1 + detail.height();
    // The taller of text and symbol decides: with margin 10, symbol 20 and a text height of 33,
    // the card is 33 + 20 = 53 high.
    const int height = std::max(textHeight, m_look.symbolSize) + 2 * m_look.margin;
    const int width = 2 * m_look.margin + m_look.symbolSize + m_look.spacing
        + std::max(title.horizontalAdvance(m_title), detail.horizontalAdvance(m_detail));
    return QSize(width, height);
}

QSize CardButton::minimumSizeHint() const
{
    // Leaves 40 pixels for the texts, which are elided when squeezed. Margin 10, symbol 20 and
    // spacing 11 give 20 + 20 + 11 + 40 = 91.
    return QSize(2 * m_look.margin + m_look.symbolSize + m_look.spacing + 40, sizeHint().height());
}

void CardButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    // Resolved against the active colours: the disabled group's text colour,
    // faded once more, would vanish on a light window.
    QPalette pal = palette();
    pal.setCurrentColorGroup(QPalette::Active);
    const bool enabled = isEnabled();
    // Off, the frame and the symbols fade; the texts only dim, so that a
    // card can still say why it cannot be chosen.
    if (!enabled)
        painter.setOpacity(0.45);
    // Half a pixel in on each side, so that a one-pixel outline falls on whole pixels instead of
    // blurring over two.
    const QRectF frame = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    if (m_look.bordered) {
        QColor face = pal.color(QPalette::Button);
        if (isDown())
            face = face.darker(112);
        QColor edge = ui::Tone::primary().resolve(pal, 0.22);
        ui::paintRoundedSurface(painter, frame, m_look.cornerRadius, face, edge);
    } else {
        // A press doubles the fill, 0.10 becoming 0.20, with a cap at fully opaque.
        ui::paintRoundedSurface(painter, frame, m_look.cornerRadius,
            m_fill.resolve(pal, isDown() ? std::min(1.0, m_fillOpacity * 2) : m_fillOpacity));
    }
    if (hasFocus()) {
        painter.setBrush(Qt::NoBrush);
        painter.setPen(QPen(pal.color(QPalette::Highlight), 1.5));
        // The ring lies one pixel further in, so its radius is one smaller to stay parallel to the
        // card's corner.
        painter.drawRoundedRect(frame.adjusted(1, 1, -1, -1), m_look.cornerRadius - 1, m_look.cornerRadius - 1);
    }

    const QRect area = rect().adjusted(m_look.margin, m_look.margin, -m_look.margin, -m_look.margin);
    // QRect::right() is the last pixel inside, so one is added to get the edge just past it. The
    // texts end at this edge, which moves left when there is a trailing symbol.
    int right = area.right() + 1;
    if (!m_trailing.isEmpty()) {
        const int size = m_look.symbolSize - 2;
        const QRect trailing(right - size, area.top() + (area.height() - size) / 2, size, size);
        painter.setFont(ui::Icons::font(size));
        painter.setPen(m_trailingTone.resolve(pal));
        painter.drawText(trailing, Qt::AlignCenter, ui::Icons::glyph(m_trailing));
        right = trailing.left() - m_look.spacing;
    }
    const QRect symbol(
        area.left(), area.top() + (area.height() - m_look.symbolSize) / 2, m_look.symbolSize, m_look.symbolSize);
    painter.setFont(ui::Icons::font(m_look.symbolSize));
    painter.setPen(m_symbolTone.resolve(pal));
    painter.drawText(symbol, Qt::AlignCenter, ui::Icons::glyph(m_symbol));

    const QFont titleFont = ui::textFont(m_look.titleStyle, m_look.titleBold);
    const QFont detailFont = ui::textFont(m_look.detailStyle);
    const QFontMetrics title(titleFont);
    const QFontMetrics detail(detailFont);
    const int left = symbol.right() + 1 + m_look.spacing;
    // On a very narrow card the symbols can use up the whole row; the width then stops at zero
    // instead of going negative.
    const int width = std::max(0, right - left);
    const int textHeight = title.height() + 1 + detail.height();
    const int top = area.top() + (area.height() - textHeight) / 2;
    // Ends the fade set for a disabled card before the texts are drawn.
    painter.setOpacity(1.0);
    painter.setFont(titleFont);
    painter.setPen((enabled ? ui::Tone::primary() : ui::Tone::secondary()).resolve(pal));
    painter.drawText(QRect(left, top, width, title.height()), Qt::AlignLeft | Qt::AlignVCenter,
        title.elidedText(m_title, Qt::ElideRight, width));
    painter.setFont(detailFont);
    painter.setPen(ui::Tone::secondary().resolve(pal, enabled ? 1.0 : 0.8));
    painter.drawText(QRect(left, top + title.height() + 1, width, detail.height()), Qt::AlignLeft | Qt::AlignVCenter,
        detail.elidedText(m_detail, Qt::ElideRight, width));
}

} // namespace orvo
