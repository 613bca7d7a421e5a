#pragma once

#include <QWidget>

class QComboBox;
class QLineEdit;
class QPushButton;

namespace orvo {

class DirectorWindowState;

// The Session tab: the project picker, the take field and Start, then the
// camera controls that stay locked until authenticated pairing exists.
//
// The picker and the field are controlled: they are set from the store and
// the window state with their signals blocked, and write back only when the
// user picks a project or types.
class SessionInspector : public QWidget {
    Q_OBJECT
public:
    explicit SessionInspector(DirectorWindowState& state, QWidget* parent = nullptr);

    void refresh();

    QComboBox* projectPicker() const { return m_project; }
    QLineEdit* takeField() const { return m_take; }
    QPushButton* startButton() const { return m_start; }

private:
    void refreshProjects();

    DirectorWindowState& m_state;
    QComboBox* m_project;
    QLineEdit* m_take;
    QPushButton* m_start;
};

} // namespace orvo
