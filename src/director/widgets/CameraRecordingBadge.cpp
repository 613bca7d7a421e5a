/*
 * Measures and paints the badge in static functions that the widget's own size hint and paint
 * event use too, so a badge drawn by another view looks the same. The size follows the font
 * metrics of the label instead of being fixed.
 */
#include "director/widgets/CameraRecordingBadge.h"

#include "ui/Surfaces.h"
#include "ui/TextStyle.h"
#include "ui/Tone.h"

#include <QFontMetricsF>
#include <QPainter>

#include <cmath>

namespace orvo {

namespace {
constexpr double sideInset = 5;
constexpr double verticalInset = 2;
constexpr double cornerRadius = 4;
const QString label = QStringLiteral("REC");

QFont badgeFont()
{
    return ui::textFont(ui::TextStyle::caption2, true);
}
} // namespace

CameraRecordingBadge::CameraRecordingBadge(QWidget* parent) : QWidget(parent)
{
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setAccessibleName(QStringLiteral("Camera recording"));
}

QSizeF CameraRecordingBadge::badgeSize()
{
    const QFontMetricsF metrics(badgeFont());
    // The text size is rounded up before the insets are added: a text of 21.3 by 13.2 gives a
    // badge of 32 by 18.
    return {
        std::ceil(metrics.horizontalAdvance(label)) + 2 * sideInset, std::ceil(metrics.height()) + 2 * verticalInset};
}

void CameraRecordingBadge::paint(QPainter& painter, const QPointF& topLeft)
{
    const QRectF rect(topLeft, badgeSize());
    const QColor red = ui::Tone::red().resolve(QPalette());
    QColor fill = red;
    fill.setAlphaF(0.15f);
    ui::paintRoundedSurface(painter, rect, cornerRadius, fill);
    // The painter may belong to another view, so its font and pen are put back after the text.
    painter.save();
    painter.setFont(badgeFont());
    painter.setPen(red);
    painter.drawText(rect, Qt::AlignCenter | Qt::TextSingleLine, label);
    painter.restore();
}

QSize CameraRecordingBadge::sizeHint() const
{
    return badgeSize().toSize();
}

void CameraRecordingBadge::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    paint(painter, QPointF(0, 0));
}

} // namespace orvo
