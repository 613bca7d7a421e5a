#pragma once

#include <QWidget>

namespace orvo {

class CameraWall;
class DirectorHeader;
class DirectorInspector;
class DirectorWindowState;
class ProductionBar;
class StudioColumn;
class StudioPanel;
class SwitcherPanel;

// The content of a Director window: the header, the production bar, and
// under them the MULTIVIEW and SWITCHER panels beside the inspector column.
//
// Everything but frames is redrawn in one coalesced refresh after any change
// of the window state, the store, the catalog discovery or the preview
// store's errors and transports. A frame goes straight to the one tile or
// monitor that shows its camera and repaints only that view.
class DirectorView : public QWidget {
    Q_OBJECT
public:
    explicit DirectorView(DirectorWindowState& state, QWidget* parent = nullptr);

    DirectorWindowState& state() const { return m_state; }
    DirectorHeader* header() const { return m_header; }
    ProductionBar* productionBar() const { return m_bar; }
    StudioPanel* multiviewPanel() const { return m_multiview; }
    StudioPanel* switcherPanel() const { return m_switcherPanel; }
    StudioColumn* studioColumn() const { return m_column; }
    CameraWall* cameraWall() const { return m_wall; }
    SwitcherPanel* switcher() const { return m_switcher; }
    DirectorInspector* inspector() const { return m_inspector; }

    // Runs the pending refresh now (tests, and after a user action).
    void refresh();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void scheduleRefresh();

    DirectorWindowState& m_state;
    DirectorHeader* m_header;
    ProductionBar* m_bar;
    StudioPanel* m_multiview;
    StudioPanel* m_switcherPanel;
    StudioColumn* m_column;
    CameraWall* m_wall;
    SwitcherPanel* m_switcher;
    DirectorInspector* m_inspector;
    bool m_refreshScheduled = false;
};

} // namespace orvo
