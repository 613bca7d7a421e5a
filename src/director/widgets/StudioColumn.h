#pragma once

#include "director/StudioColumnRules.h"

#include <QWidget>

namespace orvo {

class StudioPanel;

// The Director's left column: the MULTIVIEW panel above the SWITCHER panel,
// 12 apart. The wall's panel is as tall as its tiles need at the column's
// width; the switcher takes the remaining height.
class StudioColumn : public QWidget {
    Q_OBJECT
public:
    static const director::StudioColumnMeasures& measures();

    StudioColumn(StudioPanel* multiview, StudioPanel* switcher, QWidget* parent = nullptr);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    StudioPanel* m_multiview;
    StudioPanel* m_switcher;
};

} // namespace orvo
