#pragma once

#include <QList>
#include <QString>
#include <QWidget>

class QPushButton;
class QStackedLayout;

namespace orvo {

class DirectorCameraTile;
class DirectorWindowState;
class EmptyCameraSlot;

// The content of the MULTIVIEW panel: four slots in one row, the first four
// wall cameras as tiles and the rest as numbered empty slots; or, with no
// wall camera at all, the "No Orvo cameras yet" message with "Scan Again".
class CameraWall : public QWidget {
    Q_OBJECT
public:
    static constexpr int slotCount = 4;
    // Around the row of slots, on every side, and between two slots.
    static constexpr int slotInset = 2;
    static constexpr int slotSpacing = 8;

    explicit CameraWall(DirectorWindowState& state, QWidget* parent = nullptr);

    // Follows the live list, the log's slots and the store's errors.
    void refresh();
    // A new wall frame of one camera: repaints that camera's tile only.
    void showWallFrame(const QString& cameraID);

    bool showsEmptyState() const;
    DirectorCameraTile* tile(int slot) const { return m_tiles.at(slot); }
    EmptyCameraSlot* emptySlot(int slot) const { return m_emptySlots.at(slot); }
    QPushButton* scanAgainButton() const { return m_scanAgain; }

private:
    DirectorWindowState& m_state;
    QStackedLayout* m_pages;
    QWidget* m_emptyPage;
    QWidget* m_slotsPage;
    QPushButton* m_scanAgain;
    QList<DirectorCameraTile*> m_tiles;
    QList<EmptyCameraSlot*> m_emptySlots;
    int m_tilesInUse = 0;
};

} // namespace orvo
