#pragma once

#include "ui/FramedPanel.h"

namespace orvo {

// The titled frame around the camera wall and the switcher: a 34-high
// header (symbol and bold caption title, secondary subtitle), a divider, and
// the content inset by 10 and centred in the remaining space; corner radius
// 13. The panel takes ownership of `content`; its outer size is the caller's.
class StudioPanel : public ui::FramedPanel {
    Q_OBJECT
public:
    static const Measures measures;

    StudioPanel(const QString& title, const QString& subtitle, const QString& icon, QWidget* content,
        QWidget* parent = nullptr);
};

} // namespace orvo
