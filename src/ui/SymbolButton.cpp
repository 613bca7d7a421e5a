#include "ui/SymbolButton.h"

#include "ui/Icons.h"
#include "ui/Surfaces.h"

#include <QEvent>
#include <QPainter>
#include <QStyleOptionButton>
#include <QStylePainter>

namespace orvo::ui {

namespace {

// `share` of `a` over the rest of `b`.
QColor mixed(const QColor& a, const QColor& b, double share)
{
    return QColor::fromRgbF(float(a.redF() * share + b.redF() * (1 - share)),
        float(a.greenF() * share + b.greenF() * (1 - share)), float(a.blueF() * share + b.blueF() * (1 - share)));
}

constexpr double cornerRadius = 5;
// The filled face runs to the button's edges, where the style's bevel
// leaves a margin: extra room at the sides keeps the label off them.
constexpr int prominentSidePadding = 8;

} // namespace

ProminentLook prominentLook(const QColor& accent, const QPalette& palette, bool enabled, bool down)
{
    const QColor window = palette.color(QPalette::Active, QPalette::Window);
    if (!enabled) {
        // White on a faded accent vanishes on a light window; the window's
        // own text colour, partly faded, reads on either.
        return {mixed(accent, window, 0.22), mixed(palette.color(QPalette::Active, QPalette::WindowText), window, 0.62),
            outlineColor(palette)};
    }
    return {down ? accent.darker(118) : accent, Qt::white, QColor()};
}

SymbolButton::SymbolButton(const QString& text, const QString& symbolName, QWidget* parent, const Tone& tone)
    : QPushButton(text, parent), m_symbolName(symbolName), m_tone(tone)
{
    applyLook();
}

void SymbolButton::setProminent(const QColor& accent)
{
    m_accent = accent;
    applyLook();
    updateGeometry();
}

QSize SymbolButton::sizeHint() const
{
    return QPushButton::sizeHint() + QSize(m_accent ? 2 * prominentSidePadding : 0, 0);
}

QSize SymbolButton::minimumSizeHint() const
{
    return QPushButton::minimumSizeHint() + QSize(m_accent ? 2 * prominentSidePadding : 0, 0);
}

void SymbolButton::changeEvent(QEvent* event)
{
    QPushButton::changeEvent(event);
    if (event->type() == QEvent::PaletteChange)
        applyLook();
}

void SymbolButton::applyLook()
{
    if (m_applying)
        return;
    m_applying = true;
    if (m_accent) {
        // The colours follow the enabled state and are chosen at paint
        // time; this icon only gives the size hint its room.
        QFont bold = font();
        bold.setBold(true);
        setFont(bold);
        setIcon(m_symbolName.isEmpty() ? QIcon() : Icons::icon(m_symbolName, Qt::white));
    } else {
        setIcon(m_symbolName.isEmpty() ? QIcon() : Icons::icon(m_symbolName, m_tone.resolve(palette())));
    }
    m_applying = false;
}

void SymbolButton::paintEvent(QPaintEvent* event)
{
    if (!m_accent) {
        QPushButton::paintEvent(event);
        return;
    }
    // Drawn here rather than through the style's bevel, which lightens and
    // desaturates a button colour and so would wash out the accent and
    // the text on it.
    const ProminentLook look = prominentLook(*m_accent, palette(), isEnabled(), isDown());
    QStylePainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF face = QRectF(rect()).adjusted(1, 1, -1, -1);
    paintRoundedSurface(painter, face, cornerRadius, look.fill, look.outline);
    if (hasFocus()) {
        // The accent is also the highlight colour: the ring is drawn in the
        // text's colour instead, inside the fill.
        QColor ring = look.text;
        ring.setAlphaF(0.7f);
        painter.setPen(QPen(ring, 1.5));
        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(face.adjusted(1, 1, -1, -1), cornerRadius - 1, cornerRadius - 1);
    }
    QStyleOptionButton option;
    initStyleOption(&option);
    for (const auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled})
        option.palette.setColor(group, QPalette::ButtonText, look.text);
    if (!m_symbolName.isEmpty())
        option.icon = Icons::icon(m_symbolName, look.text);
    painter.drawControl(QStyle::CE_PushButtonLabel, option);
}

} // namespace orvo::ui
