#pragma once

#include <QString>
#include <QWidget>

class QAction;
class QComboBox;
class QPushButton;

namespace orvo {

class DirectorMonitor;
class DirectorWindowState;

// The content of the SWITCHER panel: the Preview and Program monitors side
// by side, and under them CUT, FADE with its length, and Marker.
//
// CUT is one window action on the Space key (no modifiers, no auto-repeat),
// enabled exactly when a take is possible; the CUT button runs that action.
// (The window's keyboard rules keep Space from every other control.)
class SwitcherPanel : public QWidget {
    Q_OBJECT
public:
    explicit SwitcherPanel(DirectorWindowState& state, QWidget* parent = nullptr);

    void refresh();
    // A new frame of one camera (wall or selected profile): repaints the
    // monitors that show that camera, nothing else.
    void showFrame(const QString& cameraID);

    QAction* cutAction() const { return m_cutAction; }
    QPushButton* cutButton() const { return m_cut; }
    QPushButton* fadeButton() const { return m_fade; }
    QPushButton* markerButton() const { return m_marker; }
    QComboBox* fadeLengthPicker() const { return m_fadeLength; }
    DirectorMonitor* previewMonitor() const { return m_previewMonitor; }
    DirectorMonitor* programMonitor() const { return m_programMonitor; }

    static const QList<std::pair<QString, double>>& fadeLengths();

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    static constexpr int monitorSpacing = 10;

    struct Placement {
        QRect preview;
        QRect program;
        QRect controls;
        QSize size;
    };
    Placement place(QSize size) const;
    void refreshMonitor(DirectorMonitor* monitor, const std::optional<QString>& cameraID) const;

    DirectorWindowState& m_state;
    DirectorMonitor* m_previewMonitor;
    DirectorMonitor* m_programMonitor;
    QWidget* m_controls;
    QAction* m_cutAction;
    QPushButton* m_cut;
    QPushButton* m_fade;
    QComboBox* m_fadeLength;
    QPushButton* m_marker;
};

} // namespace orvo
