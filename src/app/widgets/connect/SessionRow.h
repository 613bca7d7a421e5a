#pragma once

#include <QWidget>

class QPushButton;

namespace orvo {

namespace ui {
class TextLabel;
}

// One open paired session: the phone's name, "Read-only • expires …" and
// the "End" button, on a faint green card.
class SessionRow : public QWidget {
    Q_OBJECT

public:
    SessionRow(const QString& deviceName, const QString& detail, QWidget* parent = nullptr);

    QPushButton* endButton() const { return m_end; }
    QString deviceName() const;
    QString detail() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    ui::TextLabel* m_name;
    ui::TextLabel* m_detail;
    QPushButton* m_end;
};

} // namespace orvo
