#pragma once

#include <QList>
#include <QWidget>

class QComboBox;

namespace orvo {

class DirectorWindowState;
class InspectorHeading;
class PreviewStatusRow;

// The Camera tab, the desk of the Preview camera: the preview network policy
// picker and nine status rows on how the camera and the desktop carry its
// previews, then the camera features that are not available yet.
//
// The policy picker is controlled: set from the stored policy with its
// signals blocked; only a user's choice stores a policy's raw value.
class CameraInspector : public QWidget {
    Q_OBJECT
public:
    explicit CameraInspector(DirectorWindowState& state, QWidget* parent = nullptr);

    void refresh();

    QComboBox* policyPicker() const { return m_policy; }
    InspectorHeading* heading() const { return m_heading; }
    // "Active", "Budget", "Link", "Camera", "Health", "Wall", "Selected",
    // "H.264", "4K stream", in this order.
    const QList<PreviewStatusRow*>& statusRows() const { return m_rows; }

private:
    DirectorWindowState& m_state;
    InspectorHeading* m_heading;
    QComboBox* m_policy;
    QList<PreviewStatusRow*> m_rows;
};

} // namespace orvo
