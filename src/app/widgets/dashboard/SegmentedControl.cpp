/*
 * Paints a row of equally wide tabs in a single widget and turns clicks and arrow keys into a
 * choice. Painting and hit testing both take their geometry from segmentRect(), so a click selects
 * the segment drawn under it. User input ends in choose(), which stores the index, repaints and
 * emits; setCurrentIndex() omits the signal, so a listener can write the index back without
 * causing a loop.
 */
#include "app/widgets/dashboard/SegmentedControl.h"

#include "ui/Icons.h"
#include "ui/TextStyle.h"
#include "ui/Tone.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

#include <algorithm>

namespace orvo {

namespace {

constexpr int segmentPadding = 14;
constexpr int iconGap = 5;
constexpr int controlHeight = 26;
constexpr double cornerRadius = 6;

QFont segmentFont()
{
    return ui::textFont(ui::TextStyle::callout);
}

int iconSize()
{
    // pixelSize() is -1 for a font sized in points, so this relies on the text font being sized in
    // pixels.
    return segmentFont().pixelSize() + 2;
}

} // namespace

SegmentedControl::SegmentedControl(QList<Segment> segments, QWidget* parent)
    : QWidget(parent), m_segments(std::move(segments))
{
    // Takes focus by Tab and by click; without focus the arrow keys would not reach
    // keyPressEvent().
    setFocusPolicy(Qt::StrongFocus);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void SegmentedControl::setCurrentIndex(int index)
{
    // An index out of range is ignored and the current segment stays.
    if (index < 0 || index >= count() || index == m_current)
        return;
    m_current = index;
    update();
}

int SegmentedControl::segmentWidth(int index) const
{
    const QFontMetrics metrics(segmentFont());
    // With a 13 pixel font and a text 40 wide: 28 padding + 15 icon + 5 gap + 40 = 88.
    return 2 * segmentPadding + iconSize() + iconGap + metrics.horizontalAdvance(m_segments[index].text);
}

QRect SegmentedControl::segmentRect(int index) const
{
    // The segments share the width equally.
    const int each = count() ? width() / count() : 0;
    // The division rounds down, and leftover pixels at the right belong to no segment: 302 wide
    // with 4 segments gives 75 each, leaving 2.
    return QRect(index * each, 0, each, height());
}

QSize SegmentedControl::sizeHint() const
{
    int widest = 0;
    for (int i = 0; i < count(); ++i)
        widest = std::max(widest, segmentWidth(i));
    // The widest segment sets the width of all: 80, 95 and 88 give 3 * 95 = 285.
    return QSize(widest * count(), controlHeight);
}

void SegmentedControl::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    const QPalette& pal = palette();
    // The half pixel inset centres the 1 pixel outline on whole pixels and keeps it inside the
    // widget.
    const QRectF frame = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);

    painter.setPen(QPen(ui::Tone::primary().resolve(pal, 0.18), 1.0));
    painter.setBrush(ui::Tone::primary().resolve(pal, 0.06));
    painter.drawRoundedRect(frame, cornerRadius, cornerRadius);

    for (int i = 0; i < count(); ++i) {
        const QRect r = segmentRect(i);
        if (i == m_current) {
            const QRectF chosen = QRectF(r).adjusted(2, 2, -2, -2);
            painter.setPen(Qt::NoPen);
            QColor fill = pal.color(QPalette::Base);
            if (ui::isDark(pal))
                fill = pal.color(QPalette::Window).lighter(160);
            painter.setBrush(fill);
            painter.drawRoundedRect(chosen, cornerRadius - 2, cornerRadius - 2);
            if (hasFocus()) {
                painter.setBrush(Qt::NoBrush);
                painter.setPen(QPen(pal.color(QPalette::Highlight), 1.5));
                painter.drawRoundedRect(chosen, cornerRadius - 2, cornerRadius - 2);
            }
        } else if (i > 0 && i - 1 != m_current) {
            // A line is drawn only between two segments that are both not current, as the filled
            // shape already marks its own edges. With 4 segments and 1 current, only segment 3
            // gets one.
            painter.setPen(QPen(ui::Tone::primary().resolve(pal, 0.15), 1.0));
            painter.drawLine(QPointF(r.left() + 0.5, r.top() + 6), QPointF(r.left() + 0.5, r.bottom() - 5));
        }
        const QFontMetrics metrics(segmentFont());
        const int contentWidth = iconSize() + iconGap + metrics.horizontalAdvance(m_segments[i].text);
        const int left = r.left() + (r.width() - contentWidth) / 2;
        const QColor ink = ui::Tone::primary().resolve(pal, i == m_current ? 1.0 : 0.8);
        painter.setPen(ink);
        painter.setFont(ui::Icons::font(iconSize()));
        painter.drawText(
            QRect(left, r.top(), iconSize(), r.height()), Qt::AlignCenter, ui::Icons::glyph(m_segments[i].symbolName));
        painter.setFont(segmentFont());
        painter.drawText(QRect(left + iconSize() + iconGap, r.top(), contentWidth, r.height()),
            Qt::AlignLeft | Qt::AlignVCenter, m_segments[i].text);
    }
}

void SegmentedControl::mousePressEvent(QMouseEvent* event)
{
    for (int i = 0; i < count(); ++i)
        if (segmentRect(i).contains(event->position().toPoint())) {
            choose(i);
            return;
        }
}

void SegmentedControl::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Left) {
        // Stops at the first segment without wrapping; choose() then sees the same index and emits
        // nothing.
        choose(std::max(0, m_current - 1));
        return;
    }
    if (event->key() == Qt::Key_Right) {
        choose(std::min(count() - 1, m_current + 1));
        return;
    }
    QWidget::keyPressEvent(event);
}

void SegmentedControl::choose(int index)
{
    if (index == m_current)
        return;
    // Stored before the signal, so a listener that reads currentIndex() gets the new value.
    m_current = index;
    update();
    emit activated(index);
}

} // namespace orvo
