/*
 * Paints the wall position that has no camera. Geometry and size hints come from
 * DirectorCameraTile, so the slot asks for the same room as a real tile and splits it the same
 * way; the wording comes from EmptyCameraSlotModel, built from the number on each paint. The
 * number is the only state, and changing it schedules a repaint.
 */
#include "director/widgets/EmptyCameraSlot.h"

#include "director/CameraTileModel.h"
#include "director/widgets/DirectorCameraTile.h"
#include "director/widgets/DirectorColors.h"
#include "director/widgets/DirectorPainting.h"
#include "ui/TextStyle.h"
#include "ui/Tone.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>

namespace orvo {

namespace {
constexpr double dotSize = 6;
constexpr double stackSpacing = 5;
} // namespace

EmptyCameraSlot::EmptyCameraSlot(int number, QWidget* parent) : QWidget(parent), m_number(number)
{
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
}

void EmptyCameraSlot::setNumber(int number)
{
    if (number == m_number)
        return;
    m_number = number;
    update();
}

QSize EmptyCameraSlot::sizeHint() const
{
    return DirectorCameraTile::preferredSize();
}

QSize EmptyCameraSlot::minimumSizeHint() const
{
    return DirectorCameraTile::smallestSize();
}

void EmptyCameraSlot::paintEvent(QPaintEvent*)
{
    const EmptyCameraSlotModel slot = EmptyCameraSlotModel::make(m_number);
    const DirectorCameraTile::Layout parts = DirectorCameraTile::layout(QRectF(rect()));
    if (parts.tile.isEmpty())
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const double radius = DirectorCameraTile::cornerRadius;
    QPainterPath shape;
    shape.addRoundedRect(parts.tile, radius, radius);

    painter.save();
    painter.setClipPath(shape);
    painter.fillRect(parts.tile, QColor(0, 0, 0, 31)); // black at 12 %
    painter.fillRect(parts.frame, QColor(0, 0, 0, 140)); // black at 55 %

    // The symbol and texts on the frame area take their colour from the screen palette, the status
    // bar below from the widget's own palette.
    const QPalette& screen = director::screenPalette();
    const QColor tertiary = ui::Tone::tertiary().resolve(screen);
    const int symbolSize = ui::pixelSize(ui::TextStyle::title3);
    const QFont cameraFont = ui::textFont(ui::TextStyle::caption, true);
    const QFont waitingFont = ui::textFont(ui::TextStyle::caption2);
    const double cameraHeight = QFontMetricsF(cameraFont).height();
    const double waitingHeight = QFontMetricsF(waitingFont).height();
    // Centres the symbol and two lines in the frame. With heights 20, 14 and 12 and a centre at
    // 100, the total is 46 + 10 = 56, so the symbol starts at 72, the camera line at 97 and the
    // waiting line at 116, ending at 128.
    double y = parts.frame.center().y() - (symbolSize + cameraHeight + waitingHeight + 2 * stackSpacing) / 2;
    // Only the left edge and the width are used; each line supplies its own y and height.
    const QRectF column(parts.frame.left() + 4, 0, parts.frame.width() - 8, 0);
    director::paintSymbol(
        painter, QRectF(column.left(), y, column.width(), symbolSize), "video.badge.plus", symbolSize, tertiary);
    y += symbolSize + stackSpacing;
    director::paintFittedText(painter, QRectF(column.left(), y, column.width(), cameraHeight), slot.cameraLine,
        cameraFont, tertiary, Qt::AlignCenter);
    y += cameraHeight + stackSpacing;
    director::paintFittedText(painter, QRectF(column.left(), y, column.width(), waitingHeight), slot.waiting,
        waitingFont, tertiary, Qt::AlignCenter);

    const QRectF row = parts.statusBar.adjusted(6, 0, -6, 0);
    painter.setPen(Qt::NoPen);
    painter.setBrush(ui::Tone::gray().resolve(palette()));
    painter.drawEllipse(QRectF(row.left(), row.center().y() - dotSize / 2, dotSize, dotSize));
    director::paintFittedText(painter, row.adjusted(dotSize + 6, 0, 0, 0), slot.status, waitingFont,
        ui::Tone::secondary().resolve(palette()), Qt::AlignLeft | Qt::AlignVCenter);
    // Drops the clip, so the outline below is not cut by it.
    painter.restore();

    painter.setPen(QPen(director::strokeColor({DirectorTone::white, 0.06, 1.0}, palette()), 1.0));
    painter.setBrush(Qt::NoBrush);
    // A pen 1 wide is centred on its path, so the half-unit inset keeps the stroke inside the
    // tile; the radius shrinks by the same half to stay parallel to the edge.
    painter.drawRoundedRect(parts.tile.adjusted(0.5, 0.5, -0.5, -0.5), radius - 0.5, radius - 0.5);
}

} // namespace orvo
