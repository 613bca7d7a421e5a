#pragma once

#include <QWidget>

class QPushButton;

namespace orvo {

class DirectorWindowState;

namespace ui {
class StatusPill;
}

// The Director window's top row: the product mark and titles, then the
// camera and plan pills and the Scan and Library buttons at the right edge.
class DirectorHeader : public QWidget {
    Q_OBJECT
public:
    explicit DirectorHeader(DirectorWindowState& state, QWidget* parent = nullptr);

    void refresh();

    ui::StatusPill* cameraPill() const { return m_cameraPill; }
    ui::StatusPill* planPill() const { return m_planPill; }
    QPushButton* scanButton() const { return m_scan; }
    QPushButton* libraryButton() const { return m_library; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    DirectorWindowState& m_state;
    ui::StatusPill* m_cameraPill;
    ui::StatusPill* m_planPill;
    QPushButton* m_scan;
    QPushButton* m_library;
};

// The 38 x 38 product mark: "video.fill" in green on green at 16 %.
class DirectorMark : public QWidget {
    Q_OBJECT
public:
    explicit DirectorMark(QWidget* parent = nullptr);
    QSize sizeHint() const override { return QSize(38, 38); }

protected:
    void paintEvent(QPaintEvent* event) override;
};

} // namespace orvo
