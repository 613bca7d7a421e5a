#pragma once

#include <QString>
#include <QWidget>

class QScrollArea;

namespace orvo {

namespace ui {
class TextLabel;
}

// An inspector's heading: the title in bold title 3 type on one line over a
// secondary caption detail, 2 apart, at the leading edge of the full width.
class InspectorHeading : public QWidget {
    Q_OBJECT
public:
    InspectorHeading(const QString& title, const QString& detail, QWidget* parent = nullptr);

    void setTitle(const QString& title);
    void setDetail(const QString& detail);
    const ui::TextLabel& titleLabel() const { return *m_title; }
    const ui::TextLabel& detailLabel() const { return *m_detail; }

private:
    ui::TextLabel* m_title;
    ui::TextLabel* m_detail;
};

// The vertical scroller under an inspector's heading, taking `content`: no
// frame, no horizontal bar, and see-through so the inspector's panel shows.
QScrollArea* makeInspectorScroll(QWidget* content, QWidget* parent);

} // namespace orvo
