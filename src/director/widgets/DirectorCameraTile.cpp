/*
 * Draws one camera of the wall and keeps its repainting small. The setters store their input and
 * end in refresh(), which builds a fresh model from the stored fields and the clock, compares it
 * with m_shown and updates only the regions that differ. Painting and hit testing start from the
 * same layout(), so the picture, status bar, outline and clickable area agree at any size. While
 * there is a frame, the child m_screen lies opaque over the frame area, so whatever must appear on
 * top of the picture is drawn twice: in paintEvent() and in the overlay given to that child.
 */
#include "director/widgets/DirectorCameraTile.h"

#include "director/widgets/AudioMeterPainting.h"
#include "director/widgets/CameraFrameImage.h"
#include "director/widgets/CameraRecordingBadge.h"
#include "director/widgets/CameraScreen.h"
#include "director/widgets/DirectorColors.h"
#include "director/widgets/DirectorPainting.h"
#include "ui/TextStyle.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <array>
#include <cmath>

namespace orvo {

namespace {
constexpr double aspect = 16.0 / 9.0;
constexpr double chipInset = 7;
constexpr double chipOuterInset = 6;
constexpr double chipRadius = 7;
constexpr double chipSpacing = 6;
constexpr double dotSize = 7;
constexpr double barSideInset = 6;
constexpr double barSpacing = 6;
constexpr double minimumMeterWidth = 45;
constexpr double shrinkLimit = 0.7;
} // namespace

// The height left above the status bar limits the width as much as the bounds do. For bounds of
// 400 x 200 the room is 175, which allows a width of 311 after rounding down; the frame is then
// 311 x 175 and the tile starts at x = 45. With less than 25 pixels of height the width becomes 0
// and the tile has no area, which paintEvent() checks for.
DirectorCameraTile::Layout DirectorCameraTile::layout(const QRectF& bounds)
{
    // Whole pixels, so that the frame's opaque screen covers exactly the
    // frame area.
    const double frameHeightRoom = std::max(0.0, bounds.height() - statusBarHeight);
    const double width = std::floor(std::min(bounds.width(), frameHeightRoom * aspect));
    const double frameHeight = std::round(width / aspect);
    const QSizeF size(width, frameHeight + statusBarHeight);
    const QPointF origin(std::round(bounds.left() + (bounds.width() - size.width()) / 2),
        std::round(bounds.top() + (bounds.height() - size.height()) / 2));
    Layout parts;
    parts.tile = QRectF(origin, size);
    parts.frame = QRectF(origin, QSizeF(width, frameHeight));
    parts.statusBar = QRectF(QPointF(origin.x(), origin.y() + frameHeight), QSizeF(width, statusBarHeight));
    return parts;
}

DirectorCameraTile::DirectorCameraTile(Clock clock, QWidget* parent)
    : QAbstractButton(parent), m_clock(std::move(clock))
{
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    setCursor(Qt::PointingHandCursor);
    m_screen = new CameraScreen(this);
    // The overlay runs when the child paints, so it asks for the model then and does not keep a
    // copy. The ring is computed in the tile's coordinates, and the child's position shifts it
    // into the child's own.
    m_screen->setOverlay([this](QPainter& painter, const QRectF& area) {
        paintChip(painter, area, model());
        if (hasFocus())
            paintFocusRing(painter, m_screen->pos());
    });
}

void DirectorCameraTile::resizeEvent(QResizeEvent* event)
{
    QAbstractButton::resizeEvent(event);
    // Uses the same layout as paintEvent(), so the child has to be placed again on each resize to
    // stay on the painted frame area.
    m_screen->place(layout(QRectF(rect())).frame.toRect(), static_cast<int>(cornerRadius), 2, false);
}

void DirectorCameraTile::setCamera(const LiveCamera& camera)
{
    m_camera = camera;
    setAccessibleName(camera.name);
    // Rotation and aspect belong to the camera but are applied by the screen, so the current image
    // is handed over again even though it is the same one.
    m_screen->setFrame(m_image, m_camera.previewRotation, m_camera.aspect);
    refresh();
}

void DirectorCameraTile::setImage(const QImage& image)
{
    // Copies of a QImage that share their pixels have the same cache key, so publishing the same
    // frame again costs nothing. Null images have the key 0, so null after null also stops here.
    if (image.cacheKey() == m_image.cacheKey())
        return;
    m_image = image;
    // A new frame repaints the opaque screen over the frame area only.
    m_screen->setFrame(m_image, m_camera.previewRotation, m_camera.aspect);
    refresh();
}

void DirectorCameraTile::setPreviewError(const std::optional<QString>& error)
{
    m_previewError = error;
    refresh();
}

void DirectorCameraTile::setRoles(bool isPreview, bool isProgram)
{
    m_isPreview = isPreview;
    m_isProgram = isProgram;
    refresh();
}

// Has to run after any change to the fields that model() reads, and again as time passes. It
// returns early when nothing visible changed, so calling it often is cheap.
void DirectorCameraTile::refresh()
{
    // Online state follows the clock, so the tile compares what it shows
    // now with what it showed, and repaints only the parts that differ.
    const CameraTileModel next = model();
    if (next == m_shown)
        return;
    // The child's visibility follows the model, not just the image, so a stored image can stay
    // hidden until the model allows it again.
    m_screen->setVisible(next.showsFrame);
    const Layout parts = layout(QRectF(rect()));
    // The outline runs around both the frame area and the status bar, so a change to it repaints
    // the whole tile and makes the finer comparison needless.
    if (next.outline != m_shown.outline) {
        update();
    } else {
        // A value newly added to the chip or the placeholder must be compared here, and one in the
        // status bar below; otherwise its change is stored in m_shown without a repaint.
        const bool frameArea = next.showsFrame != m_shown.showsFrame || next.placeholderText != m_shown.placeholderText
            || next.dotTone != m_shown.dotTone || next.name != m_shown.name
            || next.showsRecordingBadge != m_shown.showsRecordingBadge || next.roleMark != m_shown.roleMark
            || next.roleTone != m_shown.roleTone;
        const bool statusBar = next.meterValue != m_shown.meterValue || next.levelText != m_shown.levelText
            || next.batteryText != m_shown.batteryText || next.qualityText != m_shown.qualityText;
        if (frameArea)
            update(parts.frame.toAlignedRect());
        if (statusBar)
            update(parts.statusBar.toAlignedRect());
    }
    m_shown = next;
}

CameraTileModel DirectorCameraTile::model() const
{
    // The wall time is read on each call, so two calls with the same fields can give different
    // models.
    return CameraTileModel::make(m_camera, !m_image.isNull(), m_previewError, m_isPreview, m_isProgram, m_clock.wall());
}

QSize DirectorCameraTile::preferredSize()
{
    // A width of 224 gives a frame height of 126, and with the status bar 224 x 151.
    return QSize(224, static_cast<int>(224 / aspect + statusBarHeight));
}

QSize DirectorCameraTile::smallestSize()
{
    // 120 / aspect is 67.5, so the sum of 92.5 is cut to 92. At 120 x 92 layout() then finds room
    // for 67 pixels of frame and makes the tile 119 wide.
    return QSize(120, static_cast<int>(120 / aspect + statusBarHeight));
}

QSize DirectorCameraTile::sizeHint() const
{
    return preferredSize();
}

QSize DirectorCameraTile::minimumSizeHint() const
{
    return smallestSize();
}

// The tile is centred in the widget, so there can be margins beside or above it. They belong to
// the widget but do not react to clicks.
bool DirectorCameraTile::hitButton(const QPoint& pos) const
{
    return layout(QRectF(rect())).tile.contains(pos);
}

void DirectorCameraTile::paintEvent(QPaintEvent*)
{
    const CameraTileModel tile = model();
    const Layout parts = layout(QRectF(rect()));
    if (parts.tile.isEmpty())
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    shape.addRoundedRect(parts.tile, cornerRadius, cornerRadius);

    // The clip rounds the corners of everything filled inside. It is lifted before the outline is
    // drawn, so that it does not cut into the stroke.
    painter.save();
    painter.setClipPath(shape);
    painter.fillRect(parts.tile, QColor(0, 0, 0, 46)); // black at 18 %
    paintFrameArea(painter, parts.frame, tile);
    paintStatusBar(painter, parts.statusBar, tile);
    painter.restore();

    const double width = tile.outline.width;
    painter.setPen(QPen(director::strokeColor(tile.outline, palette()), width));
    painter.setBrush(Qt::NoBrush);
    // A pen is centred on its path, so the path moves inwards by half the width to keep the stroke
    // inside the tile. For a width of 2 that is 1 pixel, and the radius drops from 10 to 9 to stay
    // parallel to the edge.
    const QRectF inner = parts.tile.adjusted(width / 2, width / 2, -width / 2, -width / 2);
    painter.drawRoundedRect(inner, cornerRadius - width / 2, cornerRadius - width / 2);
    if (hasFocus())
        paintFocusRing(painter, QPointF(0, 0));
}

void DirectorCameraTile::paintFocusRing(QPainter& painter, const QPointF& origin) const
{
    // Where Tab has come to: a ring inside the outline, dark under light
    // dashes, so that it shows on any picture and is never taken for the
    // green or red of Preview and Program.
    const QRectF ring = layout(QRectF(rect())).tile.adjusted(4, 4, -4, -4).translated(-origin);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(Qt::NoBrush);
    // Both strokes follow the same path. The dark one is wider, so it shows on both sides of the
    // white dashes and in the gaps between them.
    painter.setPen(QPen(QColor(0, 0, 0, 200), 3));
    painter.drawRoundedRect(ring, cornerRadius - 4, cornerRadius - 4);
    painter.setPen(QPen(Qt::white, 1.5, Qt::DashLine));
    painter.drawRoundedRect(ring, cornerRadius - 4, cornerRadius - 4);
    painter.restore();
}

void DirectorCameraTile::focusInEvent(QFocusEvent* event)
{
    QAbstractButton::focusInEvent(event);
    update();
    // The ring is also part of the screen's overlay, so the child needs its own update.
    m_screen->update();
}

void DirectorCameraTile::focusOutEvent(QFocusEvent* event)
{
    QAbstractButton::focusOutEvent(event);
    update();
    m_screen->update();
}

void DirectorCameraTile::paintFrameArea(QPainter& painter, const QRectF& frame, const CameraTileModel& tile) const
{
    painter.fillRect(frame, Qt::black);
    const QPalette& screen = director::screenPalette();
    if (tile.showsFrame) {
        CameraFrameImage(m_image, m_camera.previewRotation, m_camera.aspect).paint(painter, frame);
    } else {
        const QColor secondary = ui::Tone::secondary().resolve(screen);
        const QFont caption2 = ui::textFont(ui::TextStyle::caption2);
        const int symbolSize = ui::pixelSize(ui::TextStyle::title2);
        const double textHeight = QFontMetricsF(caption2).height();
        // Symbol, a gap of 2 and one line of text form a column that is centred as a whole in the
        // frame area.
        const double columnHeight = symbolSize + 2 + textHeight;
        const double top = frame.center().y() - columnHeight / 2;
        director::paintSymbol(
            painter, QRectF(frame.left(), top, frame.width(), symbolSize), "video.slash", symbolSize, secondary);
        director::paintFittedText(painter,
            QRectF(frame.left() + 8, top + symbolSize + 2, frame.width() - 16, textHeight), tile.placeholderText,
            caption2, secondary, Qt::AlignCenter);
    }

    paintChip(painter, frame, tile);
}

void DirectorCameraTile::paintChip(QPainter& painter, const QRectF& frame, const CameraTileModel& tile)
{
    // The label chip along the top of the frame area.
    const QPalette& screen = director::screenPalette();
    const QFont nameFont = ui::textFont(ui::TextStyle::caption, true);
    const QFont markFont = ui::textFont(ui::TextStyle::caption2, true);
    // The row is as high as the taller of name and badge even when no badge shows, so the chip
    // keeps its height when recording starts or stops.
    const double rowHeight = std::max(QFontMetricsF(nameFont).height(), CameraRecordingBadge::badgeSize().height());
    const QRectF chip(frame.left() + chipOuterInset, frame.top() + chipOuterInset, frame.width() - 2 * chipOuterInset,
        rowHeight + 2 * chipInset);
    // The chip loses 6 pixels on each side of the frame and its row another 7, so for frames up to
    // 26 wide nothing would be left to draw in.
    if (chip.width() <= 2 * chipInset)
        return;
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(0, 0, 0, 115)); // ultra-thin dark material over the picture
    painter.drawRoundedRect(chip, chipRadius, chipRadius);

    const QRectF row = chip.adjusted(chipInset, chipInset, -chipInset, -chipInset);
    double x = row.left();
    painter.setBrush(director::uiTone(tile.dotTone).resolve(screen));
    painter.drawEllipse(QRectF(x, row.center().y() - dotSize / 2, dotSize, dotSize));
    x += dotSize + chipSpacing;

    const double markWidth = tile.roleMark.isEmpty() ? 0 : director::textWidth(markFont, tile.roleMark);
    const double badgeWidth = tile.showsRecordingBadge ? CameraRecordingBadge::badgeSize().width() + chipSpacing : 0;
    // Role mark and badge reserve their width first and the name gets the rest. In a frame 224
    // wide the row has 198, less 13 for the dot and its gap; a mark 40 wide takes 46 more and
    // leaves 139 for the name.
    const double nameRoom = std::max(0.0, row.right() - x - badgeWidth - (markWidth > 0 ? markWidth + chipSpacing : 0));
    x += director::paintFittedText(painter, QRectF(x, row.top(), nameRoom, row.height()), tile.name, nameFont,
        ui::Tone::primary().resolve(screen), Qt::AlignLeft | Qt::AlignVCenter);
    if (tile.showsRecordingBadge) {
        const QSizeF badge = CameraRecordingBadge::badgeSize();
        CameraRecordingBadge::paint(painter, QPointF(x + chipSpacing, row.center().y() - badge.height() / 2));
    }
    if (markWidth > 0)
        director::paintFittedText(painter, QRectF(row.right() - markWidth, row.top(), markWidth, row.height()),
            tile.roleMark, markFont, director::uiTone(tile.roleTone).resolve(screen),
            Qt::AlignRight | Qt::AlignVCenter);
}

void DirectorCameraTile::paintStatusBar(QPainter& painter, const QRectF& bar, const CameraTileModel& tile) const
{
    const QRectF row = bar.adjusted(barSideInset, 0, -barSideInset, 0);
    const QColor secondary = ui::Tone::secondary().resolve(palette());
    const QColor primary = ui::Tone::primary().resolve(palette());

    // The texts keep their size while they fit beside the smallest meter;
    // otherwise all of them shrink together, down to 70 %, and the quality
    // text, last in the row, is cut if that is still not enough.
    QFont font = ui::textFont(ui::TextStyle::caption2);
    const auto widths = [&](const QFont& f) {
        return std::array<double, 3>{director::textWidth(f, tile.levelText),
            tile.batteryText ? director::textWidth(f, *tile.batteryText) : 0.0,
            director::textWidth(f, tile.qualityText)};
    };
    // Counts the gaps that the texts bring along, with one more for the battery. The gap after the
    // meter is counted separately, hence gaps + 1 further down.
    const int gaps = 2 + (tile.batteryText ? 1 : 0);
    const double room = row.width() - minimumMeterWidth - barSpacing - gaps * barSpacing;
    std::array<double, 3> width = widths(font);
    const double needed = width[0] + width[1] + width[2];
    if (needed > room && needed > 0) {
        // With a bar 224 wide and a battery text, room is 143. Texts needing 180 give a scale of
        // 0.79, so a 10 pixel font becomes 7; texts needing 250 would give 0.57 and are held at
        // 0.7. The pixel size is rounded down, so the widths are measured again.
        const double scale = std::max(shrinkLimit, room / needed);
        font.setPixelSize(std::max(1, static_cast<int>(std::floor(font.pixelSize() * scale))));
        width = widths(font);
    }
    // The level text gives way before the battery does.
    width[0] = std::clamp(row.width() - minimumMeterWidth - width[1] - (gaps + 1) * barSpacing, 0.0, width[0]);
    const double texts = width[0] + width[1] + width[2];
    // The meter and the flexible space share what the texts leave.
    const double meterWidth = std::max(minimumMeterWidth, (row.width() - texts - (gaps + 1) * barSpacing) / 2);
    double x = row.left();
    director::paintAudioMeter(painter, QRectF(x, row.top(), meterWidth, row.height()), tile.meterValue, palette());
    x += meterWidth + barSpacing;
    director::paintFittedText(painter, QRectF(x, row.top(), width[0], row.height()), tile.levelText, font, secondary,
        Qt::AlignLeft | Qt::AlignVCenter);
    x += width[0] + barSpacing;

    // The right side is laid out from the edge inwards: quality first, then the battery beside it.
    // Any width left over falls between level and battery.
    const double qualityRoom
        = std::clamp(row.right() - x - (tile.batteryText ? width[1] + barSpacing : 0), 0.0, width[2]);
    director::paintFittedText(painter, QRectF(row.right() - qualityRoom, row.top(), qualityRoom, row.height()),
        tile.qualityText, font, primary, Qt::AlignRight | Qt::AlignVCenter);
    if (tile.batteryText) {
        const double right = row.right() - qualityRoom - barSpacing;
        director::paintFittedText(painter, QRectF(right - width[1], row.top(), width[1], row.height()),
            *tile.batteryText, font, primary, Qt::AlignRight | Qt::AlignVCenter);
    }
}

} // namespace orvo
