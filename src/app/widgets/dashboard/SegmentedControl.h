#pragma once

#include <QList>
#include <QString>
#include <QWidget>

namespace orvo {

// A row of joined segments, each a symbol image and a text; one is current.
// setCurrentIndex changes it quietly; a user's click or arrow key changes
// it and emits activated().
class SegmentedControl : public QWidget {
    Q_OBJECT

public:
    struct Segment {
        QString symbolName;
        QString text;
    };

    explicit SegmentedControl(QList<Segment> segments, QWidget* parent = nullptr);

    int currentIndex() const { return m_current; }
    void setCurrentIndex(int index);
    int count() const { return int(m_segments.size()); }
    QString text(int index) const { return m_segments.value(index).text; }
    // Where segment `index` is drawn, for clicks in tests.
    QRect segmentRect(int index) const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

signals:
    void activated(int index);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    int segmentWidth(int index) const;
    void choose(int index);

    QList<Segment> m_segments;
    int m_current = 0;
};

} // namespace orvo
