/*
 * Builds both pages and the widgets of each slot once, then only switches which of them show and
 * feeds them from the window state. A full refresh hands cameras to slots in list order and
 * records how many tiles are in use; the lighter path for a single new frame relies on that count
 * and on the cameras the last refresh gave the tiles. Clicks go the other way, into the
 * discovery's rescan or the Preview selection.
 */
#include "director/widgets/CameraWall.h"

#include "director/DirectorActions.h"
#include "director/DirectorWindowState.h"
#include "director/widgets/DirectorCameraTile.h"
#include "director/widgets/EmptyCameraSlot.h"
#include "live/LiveCameraDiscovery.h"
#include "live/PreviewStreamSource.h"
#include "model/Text.h"
#include "ui/SymbolImage.h"
#include "ui/TextLabel.h"
#include "ui/TextStyle.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QStackedLayout>
#include <QVBoxLayout>

namespace orvo {

CameraWall::CameraWall(DirectorWindowState& state, QWidget* parent) : QWidget(parent), m_state(state)
{
    // The wall fills its panel; the slots share its width.
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    m_emptyPage = new QWidget(this);
    auto* column = new QVBoxLayout(m_emptyPage);
    column->setSpacing(12);
    column->addStretch(1);
    column->addWidget(new ui::SymbolImage(QStringLiteral("wifi.exclamationmark"), 34, ui::Tone::orange(), m_emptyPage),
        0, Qt::AlignHCenter);
    auto* headline = new ui::TextLabel(
        QStringLiteral("No Orvo cameras yet"), ui::textFont(ui::TextStyle::headline), ui::Tone::primary(), m_emptyPage);
    headline->setAlignment(Qt::AlignCenter);
    column->addWidget(headline);
    auto* caption = new ui::TextLabel(QStringLiteral("Keep a phone camera open on the same trusted Wi-Fi network."),
        ui::textFont(ui::TextStyle::caption), ui::Tone::secondary(), m_emptyPage);
    caption->setAlignment(Qt::AlignCenter);
    caption->setWordWrap(true);
    column->addWidget(caption);
    m_scanAgain = new QPushButton(QStringLiteral("Scan Again"), m_emptyPage);
    column->addWidget(m_scanAgain, 0, Qt::AlignHCenter);
    column->addStretch(1);
    connect(m_scanAgain, &QPushButton::clicked, this, [this] { m_state.liveDiscovery().rescan(); });

    m_slotsPage = new QWidget(this);
    auto* row = new QHBoxLayout(m_slotsPage);
    row->setContentsMargins(slotInset, slotInset, slotInset, slotInset);
    row->setSpacing(slotSpacing);
    for (int slot = 0; slot < slotCount; ++slot) {
        // Each position holds a tile and an empty slot; one of them shows.
        auto* position = new QWidget(m_slotsPage);
        auto* stack = new QStackedLayout(position);
        auto* tile = new DirectorCameraTile(Clock{[this] { return m_state.now(); }, {}}, position);
        auto* empty = new EmptyCameraSlot(slot + 1, position);
        // Added first because a stacked layout shows its first widget until told otherwise, so a
        // tile stays hidden until refresh has given it a camera.
        stack->addWidget(empty);
        stack->addWidget(tile);
        m_tiles.append(tile);
        m_emptySlots.append(empty);
        row->addWidget(position, 1);
        // The id is read from the tile at the click, not captured here: refresh moves cameras
        // between tiles, and an id taken now would not follow them.
        connect(tile, &QAbstractButton::clicked, this,
            [this, tile] { director::selectPreview(m_state, tile->camera().id); });
    }

    m_pages = new QStackedLayout(this);
    m_pages->addWidget(m_emptyPage);
    m_pages->addWidget(m_slotsPage);
    refresh();
}

bool CameraWall::showsEmptyState() const
{
    return m_pages->currentWidget() == m_emptyPage;
}

void CameraWall::refresh()
{
    const QList<LiveCamera> cameras = m_state.cameraWallCameras();
    m_pages->setCurrentWidget(cameras.isEmpty() ? m_emptyPage : m_slotsPage);
    const PreviewStreamSource& previews = m_state.previews();
    const LiveEditTimeline& timeline = m_state.timeline();
    // Tiles past this count still hold the camera of an earlier refresh, so showWallFrame must not
    // search them. Six cameras give 4; none gives 0, and the loop then turns each slot to its
    // empty widget.
    m_tilesInUse = static_cast<int>(std::min<qsizetype>(cameras.size(), slotCount));
    for (int slot = 0; slot < slotCount; ++slot) {
        // The unchecked cast relies on the constructor: a tile's parent is its position widget,
        // whose layout is the stacked one.
        auto* stack = static_cast<QStackedLayout*>(m_tiles.at(slot)->parentWidget()->layout());
        if (slot >= cameras.size()) {
            stack->setCurrentWidget(m_emptySlots.at(slot));
            continue;
        }
        const LiveCamera& camera = cameras.at(slot);
        DirectorCameraTile* tile = m_tiles.at(slot);
        tile->setCamera(camera);
        tile->setImage(previews.wallFrames().value(camera.id));
        const auto error = previews.errors().constFind(camera.id);
        tile->setPreviewError(error == previews.errors().constEnd() ? std::nullopt : std::optional<QString>(*error));
        // An unset slot matches no camera. The two roles are tested separately, so a camera on
        // both Preview and Program gets both.
        const auto holds
            = [&](const std::optional<QString>& slotID) { return slotID && text::textEquals(*slotID, camera.id); };
        tile->setRoles(holds(timeline.previewCameraID), holds(timeline.programCameraID));
        tile->refresh();
        stack->setCurrentWidget(tile);
    }
}

// Touches neither the errors nor the roles. A frame for a camera without a tile is passed over
// here; refresh reads the stored frames again when the camera gains a slot.
void CameraWall::showWallFrame(const QString& cameraID)
{
    for (int slot = 0; slot < m_tilesInUse; ++slot) {
        DirectorCameraTile* tile = m_tiles.at(slot);
        if (tile->camera().id == cameraID) {
            tile->setImage(m_state.previews().wallFrames().value(cameraID));
            return;
        }
    }
}

} // namespace orvo
