#pragma once

#include "director/DirectorInspectorTab.h"

#include <QWidget>

class QAbstractButton;
class QButtonGroup;
class QStackedLayout;

namespace orvo {

class AudioInspector;
class CameraInspector;
class DirectorWindowState;
class EditsInspector;
class SessionInspector;

// The right-hand column: a segmented tab bar (Session, Audio, Camera,
// Edits) and the selected tab under a divider. The tab bar is controlled: it
// follows the window state's tab, and only a click on a segment changes it.
class DirectorInspector : public QWidget {
    Q_OBJECT
public:
    static constexpr int columnWidth = 340;

    explicit DirectorInspector(DirectorWindowState& state, QWidget* parent = nullptr);

    void refresh();

    QAbstractButton* tabButton(DirectorInspectorTab tab) const;
    QWidget* currentTab() const;
    SessionInspector* sessionInspector() const { return m_session; }
    AudioInspector* audioInspector() const { return m_audio; }
    CameraInspector* cameraInspector() const { return m_camera; }
    EditsInspector* editsInspector() const { return m_edits; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    DirectorWindowState& m_state;
    QButtonGroup* m_tabs;
    QStackedLayout* m_pages;
    SessionInspector* m_session;
    AudioInspector* m_audio;
    CameraInspector* m_camera;
    EditsInspector* m_edits;
};

} // namespace orvo
